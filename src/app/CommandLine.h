#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace brelwick {

class PasswordStore;
class SecretPrompt;

namespace CommandLine {

enum class Mode { Agent, SetPassword, Lock, Preview, Help, Version, Usage };

inline const QString kUsage =
    QStringLiteral("사용법: Brelwick [agent] | set-password | lock [--dev 초]");
// Every mode with its options, for --help; the usage line above stays as it is for errors.
inline const QString kHelp = QStringLiteral(
    "사용법: brelwick [명령]\n"
    "  agent                트레이 에이전트를 실행해요 (명령이 없을 때도)\n"
    "  set-password         잠금 해제 비밀번호를 정해요\n"
    "  lock [--dev 초]      시험 잠금을 바로 띄워요 (--dev 초: 그 뒤 스스로 풀려요)\n"
    "  preview 파일 [옵션]  잠금 화면을 PNG 파일로 그려요\n"
    "    옵션: --wallpaper 그림, --name 이름, --time 시각, --generic-avatar\n"
    "  --help, -h           이 도움말을 보여 줘요\n"
    "  --version            버전을 보여 줘요");
inline QString versionLine(const QString& version) {
    return QStringLiteral("brelwick ") + version;
}
inline const QString kNoPassword =
    QStringLiteral("먼저 'Brelwick set-password'로 비밀번호를 정하세요");
inline const QString kDamagedRecord =
    QStringLiteral("비밀번호 파일이 손상되었어요. 'Brelwick set-password'로 다시 정하세요");

/// Chooses the mode from the whole argument list (element 0 is the program).
Mode selectMode(const QStringList& arguments);

/// The element after the first one equal to key; nothing when key is absent or last.
std::optional<QString> argumentValue(const QStringList& arguments, const QString& key);
/// Any element, element 0 included, equals word.
bool hasArgument(const QStringList& arguments, const QString& word);

/// The test lock's automatic end in seconds, from `--dev`; 180 when its value does not parse.
std::optional<double> devDelay(const QStringList& arguments);

/// User-perceived characters (grapheme clusters), not bytes or code units.
int perceivedLength(const QString& text);

/// Whether the test lock may be raised: nothing when a usable record exists, else the exit
/// status after saying why. A damaged record is moved aside (and logged), since a lock
/// over it could never be lifted.
std::optional<int> refuseLock(QTextStream& out, const PasswordStore& store);

/// The set-password dialogue at the terminal; returns the exit status.
int setPassword(QTextStream& out, SecretPrompt& prompt, const PasswordStore& store);

} // namespace CommandLine
} // namespace brelwick

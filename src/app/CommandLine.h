#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace brelwick {

class PasswordStore;
class SecretPrompt;

namespace CommandLine {

enum class Mode { Agent, SetPassword, Lock, AgentLock, Awake, Preview, Help, Version, Usage };

inline const QString kUsage =
    QStringLiteral("사용법: Brelwick [agent] | set-password | lock [--dev 초]");
// Every mode with its options, for --help; the usage line above stays as it is for errors.
inline const QString kHelp = QStringLiteral(
    "사용법: brelwick [명령]\n"
    "  agent                트레이 에이전트를 실행해요 (명령이 없을 때도)\n"
    "  set-password         잠금 해제 비밀번호를 정해요\n"
    "  lock [--dev 초]      시험 잠금을 바로 띄워요 (--dev 초: 그 뒤 스스로 풀려요)\n"
    "       --agent         실행 중인 에이전트가 잠긴 척하게 해요\n"
    "  awake                깨어 있기 상태를 보여 줘요\n"
    "    on | off | toggle  끌 때까지 켜요 | 꺼요 | 켜져 있으면 끄고 꺼져 있으면 켜요\n"
    "    분                 그 분 동안 켜요\n"
    "    --while PID        그 프로세스가 끝날 때까지 깨어 있어요\n"
    "    -- 명령 [인수…]    명령을 실행하고 끝날 때까지 깨어 있어요 (명령의 종료 상태로 끝나요)\n"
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

// The words that ask the running agent (texts of the command line, kept together).
inline const QString kNoAgent = QStringLiteral("실행 중인 brelwick 에이전트가 없어요");
inline QString commandNotFound(const QString& command) {
    return QStringLiteral("명령을 찾을 수 없어요: %1").arg(command);
}
inline QString commandNotRun(const QString& command, const QString& reason) {
    return QStringLiteral("명령을 실행할 수 없어요: %1 (%2)").arg(command, reason);
}
inline QString holdingWithoutAgent(qint64 pid) {
    return QStringLiteral("에이전트가 없어 이 명령이 PID %1 프로세스가 끝날 때까지 잠자기를 "
                          "막아요")
        .arg(pid);
}
/// Exit status of a word that asks the agent when none runs.
constexpr int kNoAgentStatus = 3;

/// What `awake` was asked to do.
struct AwakeWords {
    enum class Kind { status, set, toggle, whilePid, run };
    Kind kind = Kind::status;
    /// For set: as the agent's SetAwake takes it (-1 off, 0 until switched off).
    int minutes = 0;
    qint64 pid = 0;
    /// For run: the command and its arguments.
    QStringList command;
};
/// The words after `awake`; nothing when they make no sense.
std::optional<AwakeWords> awakeWords(const QStringList& arguments);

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

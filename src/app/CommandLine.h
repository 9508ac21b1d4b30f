#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace brelwick {

class PasswordStore;
class SecretPrompt;

namespace CommandLine {

enum class Mode { Agent, SetPassword, Lock, AgentLock, Awake, Preview, Help, Version, Usage };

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

/*
 * Turns the argument list into a Mode, reads the words and options that go with it, and carries
 * out the terminal side of checking and setting the password. selectMode() sends senseless `awake`
 * words to Usage by way of awakeWords(), the same parser Modes::awake() uses later. The parsers
 * print nothing, while refuseLock() and setPassword() write their message to the given stream and
 * answer with an exit status. Element 0 is the program and element 1 the mode, so the words of a
 * mode start at 2.
 */
#include "app/CommandLine.h"

#include "app/AppTexts.h"
#include "password/PasswordStore.h"
#include "platform/SecretPrompt.h"

#include <QTextBoundaryFinder>

#include <climits>

namespace brelwick::CommandLine {

Mode selectMode(const QStringList& arguments) {
    QString mode = QStringLiteral("agent");
    // An argument beginning with -psn counts as no mode at all, so the agent starts.
    if (arguments.size() >= 2 && !arguments.at(1).startsWith(QStringLiteral("-psn")))
        mode = arguments.at(1);
    // Without a file name `preview` matches nothing below and ends as Usage.
    if (mode == QStringLiteral("preview") && arguments.size() >= 3)
        return Mode::Preview;
    if (mode == QStringLiteral("set-password"))
        return Mode::SetPassword;
    if (mode == QStringLiteral("agent"))
        return Mode::Agent;
    // Only the exact words: any other arguments keep the terminal lock as it always was.
    if (mode == QStringLiteral("lock") && arguments.size() == 3 &&
        arguments.at(2) == QStringLiteral("--agent"))
        return Mode::AgentLock;
    if (mode == QStringLiteral("lock"))
        return Mode::Lock;
    // Parsed here only to choose between Awake and Usage; Modes::awake() parses the same list
    // again for the values.
    if (mode == QStringLiteral("awake"))
        return awakeWords(arguments) ? Mode::Awake : Mode::Usage;
    if (mode == QStringLiteral("--help") || mode == QStringLiteral("-h"))
        return Mode::Help;
    if (mode == QStringLiteral("--version"))
        return Mode::Version;
    return Mode::Usage;
}

namespace {
/// Decimal digits only: no sign, blank or base prefix.
std::optional<qint64> digits(const QString& text, qint64 max) {
    // A number of 18 digits stays below 10^18, against a qint64 limit near 9.2 * 10^18, so
    // toLongLong() cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 value = text.toLongLong();
    return value <= max ? std::optional(value) : std::nullopt;
}
} // namespace

std::optional<AwakeWords> awakeWords(const QStringList& arguments) {
    const QStringList words = arguments.mid(2);
    AwakeWords w;
    if (words.isEmpty())
        return w;
    const QString first = words.constFirst();
    if (first == QStringLiteral("--")) {
        if (words.size() < 2)
            return std::nullopt;
        w.kind = AwakeWords::Kind::run;
        // Everything after `--` is kept as it stands, so `awake -- ls --while` passes --while to
        // ls.
        w.command = words.mid(1);
        return w;
    }
    if (first == QStringLiteral("--while")) {
        const auto pid = words.size() == 2 ? digits(words.at(1), INT_MAX) : std::nullopt;
        if (!pid || *pid == 0)
            return std::nullopt;
        w.kind = AwakeWords::Kind::whilePid;
        w.pid = *pid;
        return w;
    }
    if (words.size() != 1)
        return std::nullopt;
    if (first == QStringLiteral("toggle")) {
        w.kind = AwakeWords::Kind::toggle;
        return w;
    }
    // `on` and `0` both become 0, `off` becomes -1 and `45` becomes 45; `-1` is refused, since
    // digits() takes no sign.
    w.kind = AwakeWords::Kind::set;
    if (first == QStringLiteral("on"))
        w.minutes = 0;
    else if (first == QStringLiteral("off"))
        w.minutes = -1;
    else if (const auto minutes = digits(first, INT_MAX))
        w.minutes = int(*minutes);
    else
        return std::nullopt;
    return w;
}

std::optional<QString> argumentValue(const QStringList& arguments, const QString& key) {
    const qsizetype at = arguments.indexOf(key);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

bool hasArgument(const QStringList& arguments, const QString& word) {
    return arguments.contains(word);
}

// No `--dev`, or one with nothing after it, gives nothing; `--dev 2.5` gives 2.5 and `--dev abc`
// gives 180.
std::optional<double> devDelay(const QStringList& arguments) {
    const auto text = argumentValue(arguments, QStringLiteral("--dev"));
    if (!text)
        return std::nullopt;
    // The whole text must be a number; QString::toDouble alone would forgive blanks.
    if (text->isEmpty() || text->front().isSpace() || text->back().isSpace())
        return 180.0;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? value : 180.0;
}

int perceivedLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary() gives -1 past the end. 한 typed as three joining jamo has one boundary and
    // counts 1; empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

std::optional<int> refuseLock(QTextStream& out, const PasswordStore& store) {
    switch (store.recordState()) {
    case PasswordStore::RecordState::Valid:
        return std::nullopt;
    case PasswordStore::RecordState::Missing:
        out << AppTexts::noPassword << Qt::endl;
        return 1;
    case PasswordStore::RecordState::Damaged:
        break;
    }
    // Only a damaged record gets here, so a missing one is never set aside.
    store.setAsideDamaged();
    out << AppTexts::damagedRecord << Qt::endl;
    return 1;
}

int setPassword(QTextStream& out, SecretPrompt& prompt, const PasswordStore& store) {
    const auto first = prompt.readSecret(AppTexts::newPasswordPrompt);
    if (!first || perceivedLength(*first) < 4) {
        out << AppTexts::tooShort << Qt::endl;
        return 1;
    }
    const auto second = prompt.readSecret(AppTexts::againPrompt);
    // Compared in decomposed form, so 한 as one code point equals 한 as three jamo. What is saved is
    // the first entry as it was read.
    if (!second || second->normalized(QString::NormalizationForm_D) !=
                       first->normalized(QString::NormalizationForm_D)) {
        out << AppTexts::mismatch << Qt::endl;
        return 1;
    }
    QString error;
    if (!store.save(*first, &error)) {
        out << AppTexts::saveFailed << error << Qt::endl;
        return 1;
    }
    out << AppTexts::saved << store.fileURL() << Qt::endl;
    return 0;
}

} // namespace brelwick::CommandLine

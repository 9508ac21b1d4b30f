/*
 * Switches the login item on and off by writing or deleting one desktop entry, and judges whether
 * the entry on disk would start the agent. Writing runs from enable() through entry() and
 * execArgument() to an atomic write. Reading runs from enabled() through entryStarts() and
 * execArguments() to startsAgent(). The two paths mirror each other: what execArgument() escapes,
 * execArguments() must undo, or an entry written here would not be recognised as ours. The program
 * path is the sole state kept, so each question is answered from the file as it is now.
 */
#include "platform/linux/XdgAutostart.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace brelwick {

namespace {

// Far above any real entry; anything bigger is not one we could have written.
constexpr qint64 kEntryCap = 64 * 1024;

// The comparison is exact, so "True" or an empty value counts as false.
bool isTrue(const QByteArray& value) {
    return value == "true" || value == "1";
}

} // namespace

XdgAutostart::XdgAutostart(QString program) : program_(std::move(program)) {}

QString XdgAutostart::entryPath() {
    return Paths::autostartDir() + QStringLiteral("/brelwick.desktop");
}

// Escapes in three layers whose order matters: percent signs, then the quoting of Exec, then the
// string escape over the result. For /opt/a$b the quoting gives "/opt/a\$b" and the last step
// "/opt/a\\$b", both with their quotes. Doubling the backslashes before quoting would leave the
// ones added by quoting single.
QString XdgAutostart::execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty argument has to be written as a pair of quotes, or it would vanish between the
    // blanks.
    bool quote = arg.isEmpty();
    for (QChar c : arg)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString inner;
        for (QChar c : arg) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                inner += u'\\';
            inner += c;
        }
        arg = u'"' + inner + u'"';
    }
    // The key's value is a string, whose own escape turns each backslash into two.
    arg.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return arg;
}

QByteArray XdgAutostart::entry() const {
    // The word "agent" directly after the program is what startsAgent() looks for when the entry
    // is read back.
    const QString exec = execArgument(program_) + QStringLiteral(" agent --login-item");
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Brelwick\n"
                          "Comment=Keep the computer awake and cover the screens with a lock "
                          "screen while programs go on working\n"
                          "Comment[ko]=컴퓨터를 깨어 있게 하고, 프로그램은 계속 돌아가는 동안 "
                          "화면을 잠금 화면처럼 덮어요\n"
                          "Exec=%1\n"
                          "Icon=com.tarvenox.brelwick\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

// Undoes execArgument() from the outside in: string escapes first, then quotes and blanks, and
// percent signs last, once the arguments are separate.
QStringList XdgAutostart::execArguments(const QString& value) {
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it stands.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            unescaped += u' ';
        else if (next == u'n')
            unescaped += u'\n';
        else if (next == u't')
            unescaped += u'\t';
        else if (next == u'r')
            unescaped += u'\r';
        else if (next == u'\\')
            unescaped += u'\\';
        else
            unescaped += QString(u'\\') + next; // not a string escape: left to the quoting
    }
    QStringList arguments;
    QString current;
    // inArgument is tracked apart from current being empty, so that a pair of quotes with nothing
    // inside still yields an empty argument.
    bool inArgument = false, quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // Inside quotes a backslash makes the next character literal, so \" does not end the
        // quoting. Outside quotes it is an ordinary character.
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else if (c == u'\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else
                current += c;
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments << std::exchange(current, QString());
            inArgument = false;
        } else {
            inArgument = true;
            if (c == u'"')
                quoted = true;
            else
                current += c;
        }
    }
    // The last argument has no blank after it to close it. One whose closing quote is absent is
    // kept too, with all the text up to the end.
    if (inArgument)
        arguments << current;
    QStringList result;
    for (QString& argument : arguments) {
        // Just a whole argument of two characters is dropped: %U goes, while %% stays and becomes
        // a single percent sign below.
        if (argument.size() == 2 && argument[0] == u'%' && argument[1] != u'%')
            continue; // a field code the session fills in
        result << argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return result;
}

namespace {

// The same file, however each path names it; a bare name is looked up as the session would.
bool sameProgram(const QString& named, const QString& program) {
    // Equal text is enough, which also holds when the program cannot be found on disk.
    if (named == program)
        return true;
    const QString path = named.contains(u'/') ? named : QStandardPaths::findExecutable(named);
    const QString a = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist; without the first test two
    // absent files would count as the same one.
    return !a.isEmpty() && a == QFileInfo(program).canonicalFilePath();
}

// The agent is the mode without a word, with "agent", or with the other platform's -psn.
bool startsAgent(const QStringList& arguments, const QString& program) {
    if (arguments.isEmpty() || !sameProgram(arguments.first(), program))
        return false;
    // value(1) gives an empty string when the program stands alone. Later arguments such as
    // --login-item play no part.
    const QString mode = arguments.value(1);
    return mode.isEmpty() || mode == QStringLiteral("agent") || mode.startsWith(QStringLiteral("-psn"));
}

} // namespace

// Reads the entry line by line, heeding keys of the [Desktop Entry] group alone, so an Exec
// belonging to an action group is ignored. A key that switches the entry off ends the search at
// once, wherever it stands relative to Exec. If Exec occurs more than once, the last one decides,
// and without any the answer is false.
bool XdgAutostart::entryStarts(const QByteArray& text, const QString& program) {
    bool inMain = false;
    bool ours = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        // Splits at the first equals sign, since the value may contain more of them.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Hidden" && isTrue(value))
            return false;
        if (key == "X-GNOME-Autostart-enabled" && !isTrue(value))
            return false;
        if (key == "Exec")
            ours = startsAgent(execArguments(QString::fromUtf8(value)), program);
    }
    return ours;
}

// An entry that cannot be read, for whatever reason, counts as switched off.
bool XdgAutostart::enabled() const {
    const RegularFile file = RegularFile::read(entryPath(), kEntryCap);
    return file.status == RegularFile::Status::Read && entryStarts(file.bytes, program_);
}

// The folder is made first because a fresh profile may not have one. The entry is written whole,
// so a Hidden=true from an earlier one is not carried over.
bool XdgAutostart::enable(QString* error) {
    if (!QDir().mkpath(Paths::autostartDir())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(Paths::autostartDir());
        return false;
    }
    return writeFileAtomically(entryPath(), entry(), 0644, error);
}

bool XdgAutostart::disable(QString* error) {
    const QString path = entryPath();
    // exists() follows links and reports a dangling one as absent, hence the separate link test.
    // With nothing there, the item is already off and that is a success.
    if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace brelwick

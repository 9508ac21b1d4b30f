#include "platform/linux/XdgAutostart.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brelwick {

namespace {

// Far above any real entry; anything bigger is not one we could have written.
constexpr qint64 kEntryCap = 64 * 1024;

bool isTrue(const QByteArray& value) {
    return value == "true" || value == "1";
}

} // namespace

XdgAutostart::XdgAutostart(QString program) : program_(std::move(program)) {}

QString XdgAutostart::entryPath() {
    return Paths::autostartDir() + QStringLiteral("/brelwick.desktop");
}

QString XdgAutostart::execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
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

bool XdgAutostart::entryStarts(const QByteArray& text) {
    bool inMain = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Hidden" && isTrue(value))
            return false;
        if (key == "X-GNOME-Autostart-enabled" && !isTrue(value))
            return false;
    }
    return true;
}

bool XdgAutostart::enabled() const {
    const RegularFile file = RegularFile::read(entryPath(), kEntryCap);
    return file.status == RegularFile::Status::Read && entryStarts(file.bytes);
}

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

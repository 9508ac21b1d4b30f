#include "diag/Diag.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelwick::Diag {
namespace {

constexpr qint64 kMaxBytes = 300000;
constexpr int kKeptCharacters = 150000;

// Whole-file read that refuses text that is not valid UTF-8.
std::optional<QString> readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The last `count` user-perceived characters of text.
QString tail(const QString& text, int count) {
    if (text.size() <= count) // fewer code units than wanted cannot hold more characters
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    for (int i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            return text;
        start = previous;
    }
    return text.mid(start);
}

void cutIfTooLarge(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || info.st_size <= kMaxBytes)
        return;
    const auto text = readUtf8(path);
    if (!text)
        return;
    writeFileAtomically(path, tail(*text, kKeptCharacters).toUtf8(), 0644);
}

} // namespace

QString dir() {
    static const QString location = Paths::stateDir();
    return location;
}

QString fileURL() { return dir() + QStringLiteral("/brelwick.log"); }

void log(const QString& text) {
    QDir().mkpath(dir());
    const QString path = fileURL();
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
         QStringLiteral("  ") + text + QLatin1Char('\n'))
            .toUtf8();
    cutIfTooLarge(path);
    // One write on an O_APPEND descriptor: two processes appending at once never
    // interleave inside a line.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

QString recent(int n) {
    const auto text = readUtf8(fileURL());
    if (!text)
        return QStringLiteral("(기록 없음)");
    const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(qMax<qsizetype>(0, lines.size() - qMax(0, n))).join(QLatin1Char('\n'));
}

} // namespace brelwick::Diag

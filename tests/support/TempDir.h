/*
 * Hands out paths below a uniquely named folder, which QTemporaryDir creates with the object and
 * deletes with it, and writes files there.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace brelwick::test {

/// A scratch folder inside the test's temporary HOME, removed afterwards.
class TempDir {
public:
    TempDir() : dir_(QDir::homePath() + QStringLiteral("/tmp-XXXXXX")) {}
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        // Missing parent folders come first, as opening a file creates none: sub/a.txt needs sub.
        QDir().mkpath(QFileInfo(f).path());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }

private:
    QTemporaryDir dir_;
};

} // namespace brelwick::test

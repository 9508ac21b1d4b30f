#include "diag/Diag.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace Diag = brelwick::Diag;

namespace {

QByteArray content() {
    QFile f(Diag::fileURL());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void replace(const QByteArray& bytes) {
    QDir().mkpath(Diag::dir());
    QFile f(Diag::fileURL());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// One test binary shares one HOME, so each test starts from no log at all.
class DiagTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(Diag::dir()).removeRecursively(); }
};

} // namespace

TEST_F(DiagTest, FirstCallCreatesTheFolderAndOneLine) {
    EXPECT_TRUE(Diag::dir().startsWith(QDir::homePath() + "/.local/state/"));
    Diag::log(QStringLiteral("잠금"));
    const QString text = QString::fromUtf8(content());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  잠금\\n$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

TEST_F(DiagTest, RecentReturnsTheLastNonEmptyLines) {
    EXPECT_EQ(Diag::recent(40), QStringLiteral("(기록 없음)"));
    for (int i = 1; i <= 10; ++i)
        Diag::log(QString::number(i));
    Diag::log(QStringLiteral("first\nsecond"));
    const QStringList all = Diag::recent(40).split('\n');
    ASSERT_EQ(all.size(), 12);
    EXPECT_TRUE(all.first().endsWith("  1"));
    EXPECT_EQ(all.last(), QStringLiteral("second"));
    EXPECT_FALSE(Diag::recent(40).endsWith('\n'));
    EXPECT_EQ(Diag::recent(2).split('\n').size(), 2);
    EXPECT_EQ(Diag::recent(0), QString());
}

TEST_F(DiagTest, SizeBoundCutsToTheLastCharacters) {
    const struct {
        const char* name;
        QByteArray before;
        qsizetype keptBytes; // of the old content, or -1 when nothing is cut
    } cases[] = {
        {"exactly at the bound", QByteArray(300000, 'a'), -1},
        {"one byte over", QByteArray(300001, 'a'), 150000},
        // Characters, not bytes: 150000 three-byte syllables stay, 450000 bytes.
        {"korean over", QString(160000, QChar(0xAC00)).toUtf8(), 450000},
        {"korean over but short", QString(100001, QChar(0xAC00)).toUtf8(), 300003},
    };
    for (const auto& c : cases) {
        replace(c.before);
        Diag::log(QStringLiteral("x"));
        const QByteArray after = content();
        const qsizetype expectedOld = c.keptBytes < 0 ? c.before.size() : c.keptBytes;
        EXPECT_EQ(after.size() - qsizetype(strlen("yyyy-MM-dd HH:mm:ss  x\n")), expectedOld) << c.name;
        EXPECT_TRUE(c.before.endsWith(after.left(expectedOld))) << c.name;
    }
}

TEST_F(DiagTest, NotUtf8IsNeitherCutNorShownButAppendsGoOn) {
    QByteArray bad(300010, 'a');
    bad[5] = '\xff';
    replace(bad);
    Diag::log(QStringLiteral("still here"));
    EXPECT_EQ(content().size(), bad.size() + qsizetype(strlen("yyyy-MM-dd HH:mm:ss  still here\n")));
    EXPECT_EQ(Diag::recent(40), QStringLiteral("(기록 없음)"));
}

TEST_F(DiagTest, UnwritableFolderIsSwallowed) {
    QDir().mkpath(QFileInfo(Diag::dir()).path());
    QFile blocker(Diag::dir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    Diag::log(QStringLiteral("lost quietly"));
    EXPECT_EQ(Diag::recent(5), QStringLiteral("(기록 없음)"));
    QFile::remove(Diag::dir());
}

TEST_F(DiagTest, TwoProcessesAppendingNeverInterleaveInsideALine) {
    const QString longText(200, QChar(0xD55C)); // 600 bytes a line, all lines under the bound
    constexpr int kLines = 200;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const QString mine = child == 0 ? QStringLiteral("B") : QStringLiteral("A");
    for (int i = 0; i < kLines; ++i)
        Diag::log(mine + longText);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);

    const QStringList lines = QString::fromUtf8(content()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 * kLines);
    for (const QString& line : lines)
        ASSERT_EQ(line.mid(21), (line.at(21) == 'A' ? QStringLiteral("A") : QStringLiteral("B")) + longText);
}

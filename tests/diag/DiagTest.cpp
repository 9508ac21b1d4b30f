#include "diag/Diag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  잠금\\n$"))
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
        // Two UTF-16 units, four bytes, one character.
        {"outside the basic plane", QString(QStringLiteral("\U0001F44D")).repeated(160000).toUtf8(),
         600000},
        // A letter and its combining accent: two code points, one character.
        {"combining marks", QString(QStringLiteral("e\u0301")).repeated(160000).toUtf8(), 450000},
    };
    for (const auto& c : cases) {
        replace(c.before);
        Diag::log(QStringLiteral("x"));
        const QByteArray after = content();
        const qsizetype expectedOld = c.keptBytes < 0 ? c.before.size() : c.keptBytes;
        EXPECT_EQ(after.size() - qsizetype(strlen("yyyy-MM-dd HH:mm:ss  x\n")), expectedOld)
            << c.name;
        EXPECT_TRUE(c.before.endsWith(after.left(expectedOld))) << c.name;
    }
}

TEST_F(DiagTest, NotUtf8IsRepairedAndCutAnyway) {
    QByteArray bad(300010, 'a');
    bad[300000] = '\xff';
    replace(bad);
    Diag::log(QStringLiteral("still here"));
    const QString text = QString::fromUtf8(content());
    EXPECT_EQ(text.size(), 150000 + qsizetype(strlen("yyyy-MM-dd HH:mm:ss  still here\n")));
    EXPECT_EQ(text.count(QChar::ReplacementCharacter), 1);
    EXPECT_TRUE(Diag::recent(1).endsWith(QStringLiteral("  still here")));

    // Below the bound nothing is rewritten: the file stays unreadable, appends go on.
    QByteArray small(100, 'a');
    small[5] = '\xff';
    replace(small);
    Diag::log(QStringLiteral("appended"));
    EXPECT_EQ(content().size(),
              small.size() + qsizetype(strlen("yyyy-MM-dd HH:mm:ss  appended\n")));
    EXPECT_EQ(Diag::recent(40), QStringLiteral("(기록 없음)"));
}

TEST_F(DiagTest, ASpecialFileInTheLogsPlaceNeitherHangsNorIsWritten) {
    QDir().mkpath(Diag::dir());
    ASSERT_EQ(::mkfifo(QFile::encodeName(Diag::fileURL()).constData(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20); // a hang ends the child by SIGALRM instead of the test by its timeout
        Diag::log(QStringLiteral("into a FIFO"));
        const bool unread = Diag::recent(5) == QStringLiteral("(기록 없음)");
        ::_exit(unread ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(QFileInfo(Diag::fileURL()).isFile() == false);
    QFile::remove(Diag::fileURL());
}

// What the log says about itself through Qt's logging while it is installed.
class Said {
public:
    Said() { previous_ = qInstallMessageHandler(&Said::keep); }
    ~Said() {
        qInstallMessageHandler(previous_);
        lines().clear();
    }
    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (QLatin1String(context.category) == QLatin1String("brelwick.diag"))
            lines() << message;
    }
    QtMessageHandler previous_;
};

TEST_F(DiagTest, ALinkInTheLogsPlaceIsNeverFollowedAndLoggingSaysOnceWhyItIsOff) {
    const QString home = QDir::homePath();
    // A user's file larger than the bound: a cut through the link would lose its start.
    QByteArray large;
    for (int i = 0; large.size() < 400000; ++i)
        large += "2026-01-02 03:04:05  line " + QByteArray::number(i) + " of the user's notes\n";
    const struct {
        const char* what;
        QString target;
        std::optional<QByteArray> content; // none: the link points nowhere
    } cases[] = {
        {"a large file", home + QStringLiteral("/notes.txt"), large},
        {"a small file", home + QStringLiteral("/small.txt"), QByteArray("mine\n")},
        {"nothing", home + QStringLiteral("/nowhere.txt"), std::nullopt},
    };
    for (const auto& c : cases) {
        QFile::remove(c.target);
        if (c.content) {
            QFile f(c.target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.content);
        }
        QFile::remove(Diag::fileURL());
        Diag::log(QStringLiteral("working"));
        ASSERT_TRUE(QFile::remove(Diag::fileURL()));
        ASSERT_TRUE(QFile::link(c.target, Diag::fileURL()));
        {
            const Said said;
            Diag::log(QStringLiteral("first"));
            Diag::log(QStringLiteral("second"));
            ASSERT_EQ(Said::lines().size(), 1) << c.what;
            EXPECT_TRUE(Said::lines().first().contains(QStringLiteral("symbolic link")))
                << Said::lines().first().toStdString();
        }
        EXPECT_EQ(QFileInfo(Diag::fileURL()).symLinkTarget(), c.target) << c.what;
        if (c.content) {
            QFile f(c.target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == *c.content) << c.what << ": the user's file changed";
        } else {
            EXPECT_FALSE(QFile::exists(c.target)) << "a file was made where the link points";
        }
        EXPECT_EQ(Diag::recent(40), QStringLiteral("(기록 없음)")) << c.what;
    }

    // A log of its own again: lines go in, and a new fault is said again.
    QFile::remove(Diag::fileURL());
    Diag::log(QStringLiteral("back"));
    EXPECT_TRUE(Diag::recent(1).endsWith(QStringLiteral("  back")));
    QFile::remove(Diag::fileURL());
    ASSERT_TRUE(QFile::link(cases[1].target, Diag::fileURL()));
    const Said said;
    Diag::log(QStringLiteral("lost"));
    EXPECT_EQ(Said::lines().size(), 1);
}

// Many processes at once while every call cuts: a Korean filler keeps the file over the
// bound after each cut, so each line is appended right after a cut of its own or another's.
TEST_F(DiagTest, ParallelWritersAtTheBoundLoseNoLine) {
    replace(QString(160000, QChar(0xAC00)).toUtf8() + '\n');
    constexpr int kWriters = 10;
    constexpr int kLines = 20;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < kLines; ++i)
                Diag::log(QStringLiteral("writer %1 line %2 end").arg(w).arg(i));
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QString text = QString::fromUtf8(content());
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    QSet<QString> seen;
    const QRegularExpression whole(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  (writer \\d+ line \\d+) end$"));
    for (const QString& line : lines) {
        if (line.startsWith(QChar(0xAC00)))
            continue; // what is left of the filler
        const auto match = whole.match(line);
        ASSERT_TRUE(match.hasMatch()) << "partial line: " << line.toStdString();
        EXPECT_FALSE(seen.contains(match.captured(1))) << line.toStdString();
        seen.insert(match.captured(1));
    }
    EXPECT_EQ(seen.size(), kWriters * kLines);
    // The bound: what a cut keeps, plus the one line appended after it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    while (finder.toNextBoundary() > 0)
        ++characters;
    EXPECT_LE(characters, 150000 + 60);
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
        ASSERT_EQ(line.mid(21),
                  (line.at(21) == 'A' ? QStringLiteral("A") : QStringLiteral("B")) + longText);
}

/*
 * Exercises the window that shows a report when no mail program can take it. The agent runs with
 * the real XdgEmail, while PATH points at a temporary folder of small shell scripts that play the
 * desktop's mail tools. One test checks that the window opens with the full report and its
 * instructions; the other follows the text through the clipboard and into the saved file, then
 * makes saving fail. Scripts must be written and PATH switched before reportProblem() is called.
 */
#include "agent/ReportWindow.h"
#include "AgentFixture.h"
#include "OtherXClient.h"
#include "agent/ProblemReport.h"
#include "platform/linux/XdgEmail.h"

#include <QLabel>
#include <QPushButton>
#include <sys/stat.h>

namespace brelwick {
namespace {

// Gives empty bytes both for an empty file and for one that cannot be opened.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// The agent with the real composer, on a PATH of stand-ins for the desktop's mail tools.
class ReportWithoutMailProgram : public test::AgentFixture {
protected:
    // PATH belongs to the whole process, so the old value is kept here and put back by the
    // destructor for the tests that follow.
    ReportWithoutMailProgram() : oldPath_(qgetenv("PATH")) { mailOverride = &composer; }
    ~ReportWithoutMailProgram() override { qputenv("PATH", oldPath_); }

    // The first line names /bin/sh by its full path, so a script still starts when PATH holds
    // nothing but this folder. The execute permission is needed for it to be run as a program.
    void script(const QString& name, const QByteArray& body) {
        bin.write(name, "#!/bin/sh\n" + body);
        QFile::setPermissions(bin.file(name),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    /// xdg-email leaves a mark when it runs at all.
    QString composerRan() const { return bin.file(QStringLiteral("xdg-email-ran")); }
    void withComposer() {
        script(QStringLiteral("xdg-email"), "touch '" + composerRan().toLocal8Bit() + "'\n");
    }

    XdgEmail composer;
    test::TempDir bin;

private:
    QByteArray oldPath_;
};

TEST_F(ReportWithoutMailProgram, TheReportOpensInOurWindowInsteadOfBeingLost) {
    // Either half missing is enough: a handler without xdg-email, or xdg-email with xdg-mime
    // naming no handler.
    struct Case {
        const char* what;
        bool composerInstalled;
        QByteArray mailtoHandler;
    } cases[] = {
        {"xdg-email missing", false, "thunderbird.desktop"},
        {"no program for mailto links", true, ""},
    };
    Agent& a = launched();
    for (const Case& c : cases) {
        // Both rows share the folder, so a script from an earlier row must not remain.
        QFile::remove(bin.file(QStringLiteral("xdg-email")));
        if (c.composerInstalled)
            withComposer();
        script(QStringLiteral("xdg-mime"), "echo '" + c.mailtoHandler + "'\n");
        // Nothing of the machine's own mail tools: only the stand-ins and a shell.
        qputenv("PATH", bin.path().toLocal8Bit());

        // The agent was launched before PATH changed, so the tools have to be looked up when the
        // report is made.
        a.reportProblem();
        ReportWindow* window = a.reportWindow();
        ASSERT_TRUE(window) << c.what;
        EXPECT_TRUE(window->isVisible()) << c.what;
        EXPECT_TRUE(window->text().startsWith(QStringLiteral("어떤 문제가 있었는지 적어 주세요:")))
            << c.what;
        EXPECT_TRUE(window->text().endsWith(QStringLiteral("  문제 알리기 열림\n"))) << c.what;
        QStringList shown;
        for (const QLabel* label : window->findChildren<QLabel*>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(QStringLiteral("메일 프로그램을 찾지 못했어요"))) << c.what;
        EXPECT_TRUE(shown.contains(QStringLiteral("기록 파일: ") + Diag::fileURL())) << c.what;
        EXPECT_TRUE(shown.contains(QStringLiteral("아래 내용을 복사하거나 저장해서 "
                                                  "help@brelwick.example 주소로 보내 주세요. "
                                                  "제목: [brelwick 문의]")))
            << c.what;
        EXPECT_TRUE(links.opened.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(composerRan())) << c.what;
    }
}

TEST_F(ReportWithoutMailProgram, CopiedAndSavedTheTextArrivesIntact) {
    withComposer();
    // Success with no output: no handler is named, so the report goes to the window.
    script(QStringLiteral("xdg-mime"), "exit 0\n");
    qputenv("PATH", bin.path().toLocal8Bit());
    Agent& a = launched();
    // What a view of the text would change: a non-breaking space, a tab, joined characters.
    const QString tricky = QStringLiteral("a\u00a0b\tc 👩‍👩‍👧 e\u0301 \"$(id)\" &amp;");
    Diag::log(tricky);
    a.reportProblem();
    ReportWindow* window = a.reportWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->text().contains(QStringLiteral("  ") + tricky + u'\n'));

    QTest::mouseClick(window->copyButton(), Qt::LeftButton);
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("복사했어요"));
    // Pasting from a separate X client checks what other programs receive, not Qt's own copy
    // inside this process.
    test::OtherXClient other;
    const auto pasted = other.pasteClipboard();
    ASSERT_TRUE(pasted) << "nothing on the clipboard";
    EXPECT_EQ(QString::fromUtf8(*pasted), window->text());

    // Saved beside the log, through a link planted where the file goes, never into it.
    const QString path = window->savePath();
    EXPECT_EQ(QFileInfo(path).dir(), QDir(Diag::dir()));
    const QString elsewhere = dir.file(QStringLiteral("elsewhere"));
    dir.write(QStringLiteral("elsewhere"), "keep");
    ASSERT_TRUE(QFile::link(elsewhere, path));
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("저장했어요: ") + path);
    // Opening the path for writing would have followed the link and replaced this text.
    EXPECT_EQ(readAll(elsewhere), "keep");
    struct stat info {};
    // lstat() looks at the name itself; stat() would follow a surviving link and report a regular
    // file all the same.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readAll(path), window->text().toUtf8());
    // Hidden files are listed too, since a temporary file may start with a dot. The report comes
    // first because '-' sorts before '.'.
    EXPECT_EQ(QDir(Diag::dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QFileInfo(path).fileName(), QStringLiteral("brelwick.log")}))
        << "no temporary file left behind";

    // A folder in the way: the window says so.
    QFile::remove(path);
    // Makes a folder at the save path with another one inside it, so a file cannot take its place.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    EXPECT_FALSE(window->save());
    EXPECT_TRUE(window->statusLabel()->text().startsWith(QStringLiteral("저장하지 못했어요: ")))
        << window->statusLabel()->text().toStdString();
}

} // namespace
} // namespace brelwick

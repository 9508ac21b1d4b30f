/*
 * Checks two pieces of Linux desktop glue with real files and real child processes: the login
 * entry that XdgAutostart writes and reads back, and the composer that XdgEmail starts. The
 * autostart tests share one entry path, whose folder is removed before each test, so none sees
 * what another left. The mail tests put shell scripts first on PATH in place of the desktop tools,
 * then read back the arguments that were recorded. The autostart folder belongs to every process
 * with the same home, so those tests cannot run side by side there.
 */
#include "platform/Paths.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/linux/XdgEmail.h"

#include "support/Eventually.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brelwick {
namespace {

// A file that cannot be opened reads as empty, just like an empty file, so absence has to be
// checked with QFile::exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    // QFile creates the file but no folder above it, and SetUp has just removed the autostart
    // folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class Autostart : public ::testing::Test {
protected:
    // Deletes the real folder with every entry in it, so these tests need a home of their own.
    void SetUp() override { QDir(Paths::autostartDir()).removeRecursively(); }
    const QString path = XdgAutostart::entryPath();
};

TEST_F(Autostart, OnWritesAValidEntryThatStartsTheAgentAtLogin) {
    XdgAutostart item(QStringLiteral("/opt/brelwick/bin/brelwick"));
    EXPECT_FALSE(item.enabled());
    QString error;
    ASSERT_TRUE(item.enable(&error)) << error.toStdString();
    EXPECT_TRUE(item.enabled());
    EXPECT_EQ(path, QDir::homePath() + QStringLiteral("/.config/autostart/brelwick.desktop"))
        << "with XDG_CONFIG_HOME at its default";
    const QByteArray text = readAll(path);
    // The line feeds at both ends pin the whole line: a longer command, or a key such as TryExec,
    // would not match.
    EXPECT_TRUE(text.contains("\nExec=/opt/brelwick/bin/brelwick agent --login-item\n"))
        << text.data();
    // QProcess::execute gives a negative value when the program cannot be started, so a machine
    // without the validator fails here instead of passing unnoticed.
    EXPECT_EQ(QProcess::execute(QStringLiteral("desktop-file-validate"), {path}), 0);

    ASSERT_TRUE(item.disable(&error));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(item.enabled());
    EXPECT_TRUE(item.disable(&error)) << "already off";
}

TEST_F(Autostart, ProgramPathsWithReservedCharactersStayOneArgument) {
    // Two layers of escaping meet in Exec. Inside double quotes, a backslash goes before $, ", `
    // and the backslash itself; then the desktop file's string rule doubles every backslash. So $
    // becomes \$ and then \\$, and a single backslash ends up as four. A space needs the quotes
    // only. A percent sign starts a field code, so it is doubled, without quotes. The C++ literals
    // escape each backslash once more.
    struct Case {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/brelwick", "/usr/bin/brelwick"},
        {"/home/a b/brelwick", "\"/home/a b/brelwick\""},
        {"/srv/50%/brelwick", "/srv/50%%/brelwick"},
        {"/srv/$HOME/b\"w`x", "\"/srv/\\\\$HOME/b\\\\\"w\\\\`x\""},
        {"/srv/back\\slash", "\"/srv/back\\\\\\\\slash\""},
    };
    for (const Case& c : cases) {
        const QString program = QString::fromUtf8(c.program);
        EXPECT_EQ(XdgAutostart::execArgument(program), QString::fromUtf8(c.exec)) << c.program;
        XdgAutostart item(program);
        QString error;
        ASSERT_TRUE(item.enable(&error));
        EXPECT_EQ(QProcess::execute(QStringLiteral("desktop-file-validate"), {path}), 0)
            << c.program;
        // Takes the first line containing Exec=, or an empty string if there is none, and drops
        // the key's five characters. Parsing the rest must undo both layers of escaping and give
        // back the original path.
        EXPECT_EQ(XdgAutostart::execArguments(
                      QString::fromUtf8(readAll(path)).split(u'\n').filter(u"Exec=").value(0).mid(5)),
                  (QStringList{program, QStringLiteral("agent"), QStringLiteral("--login-item")}))
            << c.program;
        EXPECT_TRUE(item.enabled()) << c.program << ": our own entry reads as ours";
    }
}

TEST_F(Autostart, EntriesWrittenByOthersAreReadNotTrusted) {
    // An entry counts as on when its [Desktop Entry] group starts this program as the agent. The
    // program is compared as a whole argument, so brelwick-helper does not match despite the
    // shared beginning. No arguments at all still counts, while "lock --dev 5" does not. Hidden
    // and the GNOME key switch an entry off only from the main group, and invalid bytes in Name do
    // not keep Exec from being read.
    struct Case {
        const char* what;
        QByteArray text;
        bool starts;
    } cases[] = {
        {"ours", "[Desktop Entry]\nExec=/usr/bin/brelwick agent --login-item\n", true},
        {"ours with nothing more", "[Desktop Entry]\nExec=/usr/bin/brelwick\n", true},
        {"ours quoted, with a field code", "[Desktop Entry]\nExec=\"/usr/bin/brelwick\" agent %U\n",
         true},
        {"another program's Exec", "[Desktop Entry]\nType=Application\nExec=/other/bin\n", false},
        {"a name that begins with ours", "[Desktop Entry]\nExec=/usr/bin/brelwick-helper\n", false},
        {"ours in another mode", "[Desktop Entry]\nExec=/usr/bin/brelwick lock --dev 5\n", false},
        {"no Exec", "[Desktop Entry]\nType=Application\n", false},
        {"ours only in another group",
         "[Desktop Action x]\nExec=/usr/bin/brelwick\n[Desktop Entry]\nExec=/other/bin\n", false},
        {"hidden", "[Desktop Entry]\nExec=/usr/bin/brelwick\nHidden=true\n", false},
        {"switched off in GNOME",
         "[Desktop Entry]\nExec=/usr/bin/brelwick\nX-GNOME-Autostart-enabled=false\n", false},
        {"hidden only in another group",
         "[Desktop Action x]\nHidden=true\n[Desktop Entry]\nExec=/usr/bin/brelwick\n", true},
        {"not UTF-8", "[Desktop Entry]\nName=\xff\xfe\x80\nExec=/usr/bin/brelwick agent\n", true},
        {"empty", "", false},
    };
    XdgAutostart item(QStringLiteral("/usr/bin/brelwick"));
    for (const Case& c : cases) {
        put(path, c.text);
        EXPECT_EQ(item.enabled(), c.starts) << c.what;
        EXPECT_EQ(readAll(path), c.text) << c.what << ": reading changed the file";
    }
}

TEST_F(Autostart, AnEntryNamingThisProgramByAnotherPathIsOurs) {
    test::TempDir bin;
    const QString program = bin.file(QStringLiteral("brelwick-under-test"));
    put(program, "#!/bin/sh\n");
    // A PATH search passes over files without the execute bit, so the bare name would not be
    // found.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(program, bin.file(QStringLiteral("linked"))));
    const QByteArray oldPath = qgetenv("PATH");
    // PATH belongs to the whole process. No ASSERT may stand between this and the restore at the
    // end, as it would return early and leave later tests with the changed value.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath);
    XdgAutostart item(program);
    // The three ways to name a program: a bare name found through PATH, a symbolic link to the
    // same file, and a bare name that leads nowhere.
    const std::pair<QByteArray, bool> cases[] = {
        {"brelwick-under-test agent --login-item", true},
        {bin.file(QStringLiteral("linked")).toUtf8() + " agent", true},
        {"brelwick-not-here agent", false},
    };
    for (const auto& [exec, ours] : cases) {
        put(path, "[Desktop Entry]\nExec=" + exec + "\n");
        EXPECT_EQ(item.enabled(), ours) << exec.constData();
    }
    qputenv("PATH", oldPath);
}

TEST_F(Autostart, SpecialFilesCountAsOffAndAFailedChangeSaysSo) {
    XdgAutostart item(QStringLiteral("/usr/bin/brelwick"));
    QString error;
    // A folder in the entry's place: neither read nor replaced, even by root.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(item.enabled());
    EXPECT_FALSE(item.enable(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(item.disable(&error));
    QDir(path).removeRecursively();

    // mkfifo fails if anything already has the name, hence the removal of the folder just before;
    // the parent folder stays, and is needed.
    ASSERT_EQ(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    // A plain open for reading blocks until someone opens the other end, which nobody does here:
    // the test would hang.
    EXPECT_FALSE(item.enabled()) << "a FIFO is never waited on";
    QFile::remove(path);

    // The autostart folder itself a file: it cannot be made.
    QDir(Paths::autostartDir()).removeRecursively();
    put(Paths::autostartDir(), "not a folder");
    // The earlier failures left text in it, which would satisfy the check below by itself.
    error.clear();
    EXPECT_FALSE(item.enable(&error));
    EXPECT_FALSE(error.isEmpty());
    // SetUp clears a folder, not a plain file, so this one would keep the next test from making
    // its entry.
    QFile::remove(Paths::autostartDir());
}

/// Fake xdg-email and xdg-mime on PATH; the mail program's arguments land in a file,
/// separated by NUL bytes, so line feeds in the body survive.
class Mail : public ::testing::Test {
protected:
    void SetUp() override {
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath_);
    }
    // Runs even after a failed ASSERT, so the tests of this fixture may replace PATH freely.
    void TearDown() override { qputenv("PATH", oldPath_); }

    void script(const QString& name, const QByteArray& body) {
        const QString file = bin.file(name);
        put(file, "#!/bin/sh\n" + body);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // An empty answer prints a bare line feed, which stands for no program being set.
    void mailHandler(const QByteArray& answer) {
        script(QStringLiteral("xdg-mime"), "echo '" + answer + "'\n");
    }
    // printf repeats its format for each argument, so every one is followed by its own NUL, and
    // "$@" keeps spaces and line feeds inside an argument.
    void mailProgram(int status) {
        script(QStringLiteral("xdg-email"), "printf '%s\\0' \"$@\" > '" +
                                                bin.file(QStringLiteral("argv")).toLocal8Bit() +
                                                "'\nexit " + QByteArray::number(status) + "\n");
    }
    // The last NUL leaves an empty piece behind: "a", NUL, "b", NUL splits into a, b and an empty
    // string, which is dropped. Splitting empty text also gives one empty piece, so removeLast has
    // something to remove even when the file is missing.
    QStringList argv() const {
        QStringList args =
            QString::fromUtf8(readAll(bin.file(QStringLiteral("argv")))).split(QChar(0));
        args.removeLast();
        return args;
    }

    test::TempDir bin;
    // The body holds line feeds, quotes, a command substitution and non-ASCII text: passing it
    // through a shell or a narrower encoding would change it.
    MailDraft draft{QStringLiteral("help@brelwick.example"), QStringLiteral("[brelwick 문의] "),
                    QStringLiteral("첫 줄\n'; rm -rf ~ \"$(id)\"\n끝"),
                    QStringLiteral("/tmp/x.log")};

private:
    QByteArray oldPath_;
};

TEST_F(Mail, TheComposerGetsEveryPartAsItsOwnArgument) {
    mailHandler("thunderbird.desktop");
    mailProgram(0);
    XdgEmail mail;
    bool failed = false;
    ASSERT_TRUE(mail.compose(draft, [&] { failed = true; }));
    ASSERT_TRUE(test::eventually([&] { return QFile::exists(bin.file(QStringLiteral("argv"))); }));
    EXPECT_EQ(argv(), XdgEmail::arguments(draft));
    // The comparison above would also pass if arguments() itself were wrong; this list pins the
    // order, with the recipient last.
    EXPECT_EQ(argv(), (QStringList{"--utf8", "--subject", draft.subject, "--body", draft.body,
                                   "--attach", draft.attachment, draft.to}));
    // Leaves time for a late callback, which exit status 0 must not cause.
    QTest::qWait(100);
    EXPECT_FALSE(failed);
}

TEST_F(Mail, WithoutAComposerOrAMailProgramTheCallerFallsBack) {
    XdgEmail mail;
    // No xdg-email anywhere on PATH.
    qputenv("PATH", bin.path().toLocal8Bit());
    // The handler is there, so only the missing xdg-email can be the reason for the refusal. The
    // script still runs, as it names its shell by full path.
    mailHandler("thunderbird.desktop");
    EXPECT_FALSE(mail.compose(draft, {}));
    qputenv("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
    mailProgram(0);
    // Now the other way round: the composer exists, but no mail program answers.
    mailHandler("");
    EXPECT_FALSE(mail.compose(draft, {})) << "no program for mailto links";
}

TEST_F(Mail, AComposerThatFailsLaterCallsBack) {
    mailHandler("thunderbird.desktop");
    mailProgram(3);
    XdgEmail mail;
    bool failed = false;
    // Starting succeeds, so compose returns true; status 3 is known only once the program exits,
    // and the callback is the one way left to tell the caller.
    ASSERT_TRUE(mail.compose(draft, [&] { failed = true; }));
    EXPECT_TRUE(test::eventually([&] { return failed; }));
}

} // namespace
} // namespace brelwick

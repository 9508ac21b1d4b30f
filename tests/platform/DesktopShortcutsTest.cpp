/*
 * Checks how the shortcuts already taken by a Linux desktop are collected, so that the program can
 * refuse them by name. A reader is given the desktop's name, the config folders and the GSettings
 * places; it picks the matching source (Plasma's file, Xfce's XML or GSettings) and falls back to
 * a built-in list when there is none to read. The fixtures are copied into a temporary folder and
 * the reader is pointed there, which keeps the machine's own settings out of the results. Most
 * results are compared as readable labels, and the last test checks the two accelerator parsers
 * directly.
 */
#include "platform/linux/LinuxDesktopShortcuts.h"
#include "prefs/PrefsTexts.h"
#include "prefs/Shortcut.h"

#include "support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace brelwick {

inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '\n';
    for (const QString& s : l)
        *os << "  " << s.toStdString() << '\n';
}

namespace {

using test::TempDir;

// BRELWICK_SOURCE_DIR has to be set in the test environment. Without it the path starts at /tests,
// and the copy that uses it fails.
QString fixture(const char* name) {
    return qEnvironmentVariable("BRELWICK_SOURCE_DIR") +
           QStringLiteral("/tests/platform/fixtures/") + QLatin1String(name);
}

/// Each combination as the refusal names it: "터미널(Ctrl+Alt+T)".
QStringList labels(const QList<DesktopShortcut>& shortcuts) {
    // The order of the list is kept, so a comparison with labels checks the order of the shortcuts
    // as well as their contents.
    QStringList out;
    for (const DesktopShortcut& s : shortcuts)
        out << PrefsTexts::reservedLabel(PrefsTexts::actionName(s.action),
                                         Shortcut{s.keyCode, s.mods}.text());
    return out;
}

/// A config home holding copies of the named fixtures at their places.
class DesktopFiles : public ::testing::Test {
protected:
    void put(const char* name, const QString& place) {
        // QFile::copy neither creates folders nor overwrites a file, so the folder is made first
        // and each place can be filled only once per test.
        QDir().mkpath(QFileInfo(place).path());
        ASSERT_TRUE(QFile::copy(fixture(name), place)) << name;
    }
    // The same relative place serves the user's config home and the system folders, which lets a
    // test put one fixture in either.
    QString xfceFile(const QString& configDir) const {
        return configDir +
               QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-keyboard-shortcuts.xml");
    }
    // When no system folders are given, one that does not exist is passed, and the schema folder
    // does not exist either. A result can then come only from the files a test has placed or from
    // the built-in defaults.
    QList<DesktopShortcut> read(const char* desktop, QStringList configDirs = {}) {
        if (configDirs.isEmpty())
            configDirs << dir.file(QStringLiteral("none"));
        return LinuxDesktopShortcuts({QString::fromUtf8(desktop),
                                      home(),
                                      configDirs,
                                      dir.file(QStringLiteral("no-schemas")),
                                      {}})
            .shortcuts();
    }
    QString home() const { return dir.file(QStringLiteral("config")); }

    TempDir dir;
};

TEST_F(DesktopFiles, PlasmaActiveShortcutsOfTheActionsItsUsersKnow) {
    put("kglobalshortcutsrc", home() + QStringLiteral("/kglobalshortcutsrc"));
    // The comparison is exact: a shortcut too many fails the test just like a missing one. An
    // action with several keys appears once for each of them.
    EXPECT_EQ(labels(read("KDE")),
              (QStringList{
                  "입력 소스 전환(Alt+Super+K)",
                  // The tab-separated second key (the screen saver key) has no stored code.
                  "데스크톱 화면 잠금(Super+L)",
                  "로그아웃(Ctrl+Alt+Delete)",
                  "현재 활동(Super+W)",
                  "바탕 화면 보기(Super+D)",
                  "작업 공간 전환(Ctrl+Super+Left)",
                  "작업 공간 전환(Ctrl+F1)",
                  "창 전환(Alt+Tab)",
                  "창 전환(Alt+Shift+Tab)",
                  // The user's own choice, not the default Alt+F4 beside it.
                  "창 닫기(Super+Q)",
                  "창을 다른 작업 공간으로(Ctrl+Shift+Super+Right)",
                  "실행 창(Alt+Space)",
                  "실행 창(Alt+F2)",
                  "고정된 앱 열기(Super+1)",
                  "앱 목록(Alt+F1)",
                  // Plasma 6 keeps a program's launch key in a nested group.
                  "터미널(Ctrl+Alt+T)",
              }));
}

TEST_F(DesktopFiles, XfceUsersSetReplacesTheDefaultOne) {
    put("xfce4-keyboard-shortcuts.xml", xfceFile(home()));
    EXPECT_EQ(labels(read("XFCE")), (QStringList{
                                        "실행 창(Alt+F2)",
                                        "데스크톱 화면 잠금(Super+L)",
                                        "터미널(Ctrl+Alt+T)",
                                        "로그아웃(Ctrl+Alt+Delete)",
                                        "창 전환(Alt+Tab)",
                                        "창 전환(Alt+Shift+Tab)",
                                        "창 닫기(Alt+F4)",
                                        "작업 공간 전환(Ctrl+Alt+Left)",
                                        "작업 공간 전환(Ctrl+F3)",
                                        "창을 다른 작업 공간으로(Ctrl+Alt+Shift+Right)",
                                        "창 메뉴(Alt+Space)",
                                        "창 전환(Super+Tab)",
                                        "바탕 화면 보기(Ctrl+Alt+D)",
                                    }));
}

TEST_F(DesktopFiles, XfceWithoutAUserFileReadsTheSystemOneAndADamagedOneIsPassedOver) {
    const QString broken = dir.file(QStringLiteral("broken"));
    const QString system = dir.file(QStringLiteral("etc-xdg"));
    put("xfce4-keyboard-shortcuts.xml", xfceFile(system));
    // TempDir::write takes a path relative to its folder, so the folder's own path and the slash
    // after it are cut off: with "/tmp/x", the first 7 characters go.
    dir.write(xfceFile(broken).mid(dir.path().size() + 1), "<channel><property name=");
    // The user's config home has no file yet, and the broken folder comes before the good one. The
    // XML that breaks off must be skipped without ending the search.
    const QStringList fromSystem = labels(read("XFCE", {broken, system}));
    // first() needs a list with something in it, and two empty lists would make the comparison at
    // the end pass for nothing.
    ASSERT_FALSE(fromSystem.isEmpty());
    EXPECT_EQ(fromSystem.first(), QStringLiteral("실행 창(Alt+F2)"));

    // A folder where the user's file should be is no file: the system one still answers.
    QDir().mkpath(xfceFile(home()));
    // The broken folder is left out this time, so the folder standing in for the user's file is
    // the only obstacle.
    EXPECT_EQ(labels(read("XFCE", {system})), fromSystem);
}

TEST_F(DesktopFiles, OnlyTheRunningDesktopsRecordCountsElseTheDefaults) {
    // Both records are in place while the desktops below are tried, so the choice must follow the
    // desktop's name and not whichever file happens to exist.
    put("kglobalshortcutsrc", home() + QStringLiteral("/kglobalshortcutsrc"));
    put("xfce4-keyboard-shortcuts.xml", xfceFile(home()));
    const QList<DesktopShortcut> defaults = LinuxDesktopShortcuts::defaults();
    for (const char* desktop : {"sway", "", "X-Generic", "GNOME"}) // GNOME: no schemas here
        EXPECT_EQ(read(desktop), defaults) << desktop;
    // The desktop's own record, though it holds nothing now, is not swapped for defaults.
    dir.write(QStringLiteral("config/kglobalshortcutsrc"), "");
    // An empty list and no record are different answers: a user who has cleared every shortcut has
    // none to protect, and the defaults would refuse keys that are free.
    EXPECT_TRUE(read("KDE").isEmpty());
}

TEST(DesktopShortcutDefaults, HoldTheCommonKeysButNeverTheProgramsOwnDefaults) {
    // A label ends with its keys in brackets. The last check looks for both brackets, so
    // "(Ctrl+Super+L)" is found only as a whole combination and the desktop's own "(Super+L)" does
    // not count as a clash.
    const QStringList all = labels(LinuxDesktopShortcuts::defaults());
    for (const char* label :
         {"데스크톱 화면 잠금(Super+L)", "데스크톱 화면 잠금(Ctrl+Alt+L)", "터미널(Ctrl+Alt+T)",
          "창 전환(Alt+Tab)", "앱 전환(Super+Tab)", "실행 창(Alt+F2)", "화면 캡처(Shift+Super+S)",
          "작업 공간 전환(Ctrl+Alt+Left)", "작업 공간 전환(Super+Page Up)",
          "작업 공간 전환(Ctrl+F1)", "창을 다른 작업 공간으로(Ctrl+Alt+Shift+Right)"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(label))) << label;
    // The lock and keep-awake shortcuts a new user starts with must not be refused.
    for (const QString& own : {QStringLiteral("Ctrl+Super+L"), QStringLiteral("Ctrl+Super+K")})
        for (const QString& label : all)
            EXPECT_FALSE(label.endsWith(u'(' + own + u')')) << label.toStdString();
}

// GSettings: the three binding schemas' keys compiled from a fixture, values from a key file.
class GSettingsKeys : public ::testing::Test {
protected:
    // Runs before each test of this fixture; a fatal failure here keeps the test body from running
    // with half-made schemas.
    void SetUp() override {
        const QString compiler =
            QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
        ASSERT_FALSE(compiler.isEmpty()) << "glib-compile-schemas is part of the build packages";
        QDir().mkpath(dir.file(QStringLiteral("schemas")));
        // The schema is copied because glib-compile-schemas writes its result into the folder it
        // reads, which would otherwise be the source tree.
        ASSERT_TRUE(QFile::copy(fixture("brelwick-keys.gschema.xml"),
                                dir.file(QStringLiteral("schemas/brelwick-keys.gschema.xml"))));
        // Must come after the copy: GSettings loads the compiled file, not the XML. Any exit code
        // but 0, or a compiler that does not start, ends the test here.
        ASSERT_EQ(QProcess::execute(compiler, {dir.file(QStringLiteral("schemas"))}), 0);
    }
    // The key file plays the part of the user's settings and is written anew on each call. The
    // desktop name is a colon-separated list, as a session gives it, and GNOME has to be
    // recognised though it comes second.
    QList<DesktopShortcut> read(const QByteArray& keyfile) {
        dir.write(QStringLiteral("keyfile"), keyfile);
        return LinuxDesktopShortcuts({QStringLiteral("ubuntu:GNOME"),
                                      dir.path(),
                                      {dir.path()},
                                      dir.file(QStringLiteral("schemas")),
                                      dir.file(QStringLiteral("keyfile"))})
            .shortcuts();
    }
    TempDir dir;
};

TEST_F(GSettingsKeys, TheSchemasThatExistAreReadAsTheUserSetThem) {
    // An empty key file sets nothing, so these are the defaults from the schema fixture.
    EXPECT_EQ(labels(read("")), (QStringList{
                                    "창 닫기(Alt+F4)",
                                    "실행 창(Alt+F2)",
                                    "앱 전환(Super+Tab)",
                                    "앱 전환(Alt+Tab)",
                                    // The key above Tab.
                                    "창 전환(Alt+Shift+`)",
                                    "작업 공간 전환(Super+Page Up)",
                                    "작업 공간 전환(Ctrl+Alt+Left)",
                                    // An older desktop keeps one accelerator as a text.
                                    "로그아웃(Ctrl+Alt+Delete)",
                                    "데스크톱 화면 잠금(Super+L)",
                                    "터미널(Ctrl+Alt+T)",
                                }));
    // A key file group is the schema's path, and "@as []" is an empty list of texts with its type
    // spelled out. In the second list only the first entry can be held as a shortcut; the two
    // others must drop out without taking it with them.
    const QStringList changed =
        labels(read("[org/gnome/desktop/wm/keybindings]\nclose=@as []\n"
                    "[org/gnome/settings-daemon/plugins/media-keys]\n"
                    "screensaver=['<Super>Escape', '<Hyper>l', 'XF86ScreenSaver']\n"));
    // A key the user has cleared stays cleared and does not return to its schema default.
    EXPECT_FALSE(changed.contains(QStringLiteral("창 닫기(Alt+F4)")));
    EXPECT_FALSE(changed.contains(QStringLiteral("데스크톱 화면 잠금(Super+L)")));
    EXPECT_TRUE(changed.contains(QStringLiteral("데스크톱 화면 잠금(Super+Escape)")));
}

TEST(GSettingsSchemaLess, AMachineWithoutTheSchemasReadsNothing) {
    TempDir dir;
    // Tests false, meaning that nothing could be read. An empty list would mean a desktop without
    // shortcuts, and the caller could not tell that it should use the defaults.
    EXPECT_FALSE(LinuxDesktopShortcuts::readGSettings(dir.path(), {}));
}

TEST(DesktopAccelerators, BothWritingsToStoredCodes) {
    using A = DesktopAction;
    // The flag picks the parser: the portable form joins names with "+" and calls the Super key
    // Meta, the other puts modifiers in angle brackets. A shifted symbol leads to its key without
    // adding Shift, so "<Super>exclam" gives Super+1. Rejected are an unclosed bracket, a modifier
    // alone, a key without a stored code and a sequence of two combinations.
    const struct {
        const char* text;
        bool portable;
        const char* keys; // "" : no shortcut can hold it
    } cases[] = {
        {"<Primary><Alt>t", false, "Ctrl+Alt+T"},
        {"<Control><Shift><Super>Page_Down", false, "Ctrl+Shift+Super+Page Down"},
        {"<Ctrl><Mod1>L", false, "Ctrl+Alt+L"},
        {"<Super>space", false, "Super+Space"},
        {"<Alt>Above_Tab", false, "Alt+`"},
        {"<Super>exclam", false, "Super+1"},
        {"<Hyper>l", false, ""},
        {"<Super>", false, ""},
        {"<Alt", false, ""},
        {"Print", false, ""},
        {"XF86ScreenSaver", false, ""},
        {"Meta+Ctrl+L", true, "Ctrl+Super+L"},
        {"Alt+Shift+Backtab", true, "Alt+Shift+Tab"},
        {"Ctrl+Alt+Del", true, "Ctrl+Alt+Delete"},
        {"Meta+Shift+Print", true, ""},
        {"Ctrl+Alt+T, Ctrl+X", true, ""},
        {"none", true, ""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // The action is passed along only because the parsers need one; the same value does for
        // all cases.
        const auto read = c.portable ? LinuxDesktopShortcuts::fromPortable(text, A::Terminal)
                                     : LinuxDesktopShortcuts::fromAccelerator(text, A::Terminal);
        // A refused text becomes an empty string here, which is how the table marks it.
        const QString keys = read ? Shortcut{read->keyCode, read->mods}.text() : QString();
        EXPECT_EQ(keys, QString::fromUtf8(c.keys)) << c.text;
    }
}

} // namespace
} // namespace brelwick

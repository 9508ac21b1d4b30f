/*
 * Checks how the desktop's picture is found on Linux by writing each desktop's own record into a
 * scratch folder and comparing the answer with a path or with nothing. The GSettings, XFCE and KDE
 * parts each hand their files straight to one source, so a wrong answer points at that source. The
 * chain tests at the end put several sources behind LinuxWorkspace and check which record wins.
 * The XFCE channel text is shared by the XFCE tests and the chain test, so a path changed in it
 * changes expectations in both.
 */
#include "platform/linux/GSettingsDesktopPicture.h"
#include "platform/linux/KdeDesktopPicture.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/XfceDesktopPicture.h"

#include "support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

// Returns the same optional type as path(), so both kinds of expectation fit one table and compare
// directly with picture().
std::optional<QString> none() {
    return std::nullopt;
}
std::optional<QString> path(const char* p) {
    return QString::fromUtf8(p);
}

// GSettings: the desktops' keys compiled from a fixture schema, values from a key file.

class GSettingsPicture : public ::testing::Test {
protected:
    // Runs before each GSettings test and leaves a compiled schema in the scratch folder;
    // pictureFor() relies on it.
    void SetUp() override {
        const QString compiler =
            QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
        // A skip raised in SetUp keeps the test body from running too, so a machine without the
        // tool reports these tests as skipped, not failed.
        if (compiler.isEmpty())
            GTEST_SKIP() << "glib-compile-schemas is not installed";
        // QFile::copy does not create missing folders, so the target folder has to come first.
        QDir().mkpath(dir.file(QStringLiteral("schemas")));
        // glib-compile-schemas writes its result into the folder it reads, so the schema is
        // compiled from a copy and the source tree stays untouched.
        QFile::copy(qEnvironmentVariable("BRELWICK_SOURCE_DIR") +
                        QStringLiteral("/tests/lock/fixtures/brelwick-test.gschema.xml"),
                    dir.file(QStringLiteral("schemas/brelwick-test.gschema.xml")));
        // execute() blocks until the compiler exits and gives a negative value if it crashed or
        // could not start, so comparing with 0 covers those cases as well.
        ASSERT_EQ(QProcess::execute(compiler, {dir.file(QStringLiteral("schemas"))}), 0);
    }

    // Replaces the key file and builds a new source for it, so a test may call this repeatedly
    // without one call's keys reaching the next. The screen is left empty because these cases
    // differ by desktop and keys, not by monitor.
    std::optional<QString> pictureFor(const QString& desktop, const QByteArray& keyfile) {
        dir.write(QStringLiteral("keyfile"), keyfile);
        const GSettingsDesktopPicture source(desktop, dir.file(QStringLiteral("schemas")),
                                             dir.file(QStringLiteral("keyfile")));
        // EXPECT and not ASSERT: gtest's fatal checks return without a value, which does not
        // compile in a function that returns one.
        EXPECT_TRUE(source.isAvailable());
        return source.picture({});
    }

    // gtest builds a fixture object per test, so each test has a folder of its own.
    test::TempDir dir;
};

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct KeyfileCase {
    const char* name;
    // May be a colon-separated list, as in "ubuntu:GNOME".
    const char* desktop;
    QByteArray keyfile;
    std::optional<QString> expected;
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base next to the one from GSettingsPicture.
class GSettingsCases : public GSettingsPicture,
                       public ::testing::WithParamInterface<KeyfileCase> {};

TEST_P(GSettingsCases, ReadsThePicture) {
    EXPECT_EQ(pictureFor(QString::fromUtf8(GetParam().desktop), GetParam().keyfile),
              GetParam().expected);
}

// The background group is still open at the end, so a row can append a bare key such as
// picture-options to it; a key for another group needs its header first. The %20 makes the light
// picture check that the URI is decoded: "light%20day.jpg" has to come back as "light day.jpg".
const QByteArray kLightAndDark = "[org/gnome/desktop/background]\n"
                                 "picture-uri='file:///pics/light%20day.jpg'\n"
                                 "picture-uri-dark='file:///pics/dark.jpg'\n";

// The dark picture is used only when color-scheme asks for it and one is set;
// DarkWithoutDarkPicture falls back to picture-uri. A remote URI counts as no picture. The Mate
// row keeps the GNOME keys in its file, so it passes only if the desktop's name decides which
// group is read.
INSTANTIATE_TEST_SUITE_P(
    Keyfiles, GSettingsCases,
    ::testing::Values(
        KeyfileCase{"GnomeLight", "GNOME", kLightAndDark, path("/pics/light day.jpg")},
        KeyfileCase{"GnomeDark", "ubuntu:GNOME",
                    kLightAndDark + "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n",
                    path("/pics/dark.jpg")},
        KeyfileCase{"DarkWithoutDarkPicture", "GNOME",
                    "[org/gnome/desktop/background]\npicture-uri='file:///pics/light.jpg'\n"
                    "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n",
                    path("/pics/light.jpg")},
        KeyfileCase{"NoPictureOption", "GNOME", kLightAndDark + "picture-options='none'\n", none()},
        KeyfileCase{"RemoteUri", "GNOME",
                    "[org/gnome/desktop/background]\npicture-uri='https://example.org/a.jpg'\n",
                    none()},
        KeyfileCase{"NothingSet", "GNOME", "", none()},
        KeyfileCase{"Mate", "MATE",
                    kLightAndDark +
                        "[org/mate/desktop/background]\npicture-filename='/pics/mate.png'\n",
                    path("/pics/mate.png")}),
    [](const auto& info) { return std::string(info.param.name); });

// Of several sizes in the first static block the largest is expected: 3840x2160 gives large.jpg,
// not small.jpg, although it is listed second. later.jpg belongs to the second block and must not
// be reached. The line breaks and spaces around the size elements must not end up in the path.
TEST_F(GSettingsPicture, SlideshowGivesItsFirstPicture) {
    dir.write(QStringLiteral("show.xml"),
              "<background><starttime><hour>8</hour></starttime>"
              "<static><duration>60</duration><file>\n"
              "  <size width=\"1920\" height=\"1080\">/pics/small.jpg</size>\n"
              "  <size width=\"3840\" height=\"2160\">/pics/large.jpg</size>\n"
              "</file></static>"
              "<static><duration>60</duration><file>/pics/later.jpg</file></static></background>");
    // The simpler form, where the file element holds the path itself and has no size children.
    dir.write(QStringLiteral("plain.xml"),
              "<background><static><file>/pics/first.jpg</file></static>"
              "<static><file>/pics/later.jpg</file></static></background>");
    EXPECT_EQ(pictureFor(QStringLiteral("GNOME"),
                         "[org/gnome/desktop/background]\npicture-uri='file://" +
                             QFile::encodeName(dir.file(QStringLiteral("show.xml"))) + "'\n"),
              path("/pics/large.jpg"));
    // Calls the parser directly, so this half depends on the XML alone and not on keys or schemas.
    EXPECT_EQ(GSettingsDesktopPicture::slideshowPicture(dir.file(QStringLiteral("plain.xml"))),
              path("/pics/first.jpg"));
}

// Needs no schema compiler, so it also runs where the fixture's tests are skipped. GLib ends the
// process when settings are opened for a schema that is not installed, so picture() has to return
// nothing without trying to open them.
TEST(GSettingsWithoutSchemas, IsNotAvailable) {
    test::TempDir empty;
    const GSettingsDesktopPicture source(QStringLiteral("GNOME"), empty.path());
    EXPECT_FALSE(source.isAvailable());
    EXPECT_EQ(source.picture({}), none());
}

// XFCE: the xfconf channel file, per monitor and workspace.

const char* const kXfceChannel = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
      <property name="monitorHDMI-1" type="empty">
        <property name="workspace0" type="empty">
          <property name="image-style" type="int" value="5"/>
          <property name="last-image" type="string" value="/pics/hdmi-first.jpg"/>
        </property>
        <property name="workspace1" type="empty">
          <property name="last-image" type="string" value="/pics/hdmi-second.jpg"/>
        </property>
      </property>
      <property name="monitor1" type="empty">
        <property name="workspace0" type="empty">
          <property name="last-image" type="string" value="/pics/by-number.jpg"/>
        </property>
      </property>
      <property name="monitorDP-2" type="empty">
        <property name="workspace0" type="empty">
          <property name="image-style" type="int" value="0"/>
          <property name="last-image" type="string" value="/pics/hidden.jpg"/>
        </property>
      </property>
      <property name="monitor2" type="empty">
        <property name="image-path" type="string" value="/pics/old-release.jpg"/>
      </property>
    </property>
  </property>
</channel>
)";

// One monitor to look up in kXfceChannel. The screen holds the output name, the number and a size,
// which stays empty here.
struct XfceCase {
    const char* name;
    ScreenRef screen;
    std::optional<QString> expected;
};

class XfceCases : public ::testing::TestWithParam<XfceCase> {};

// Each row reads the same channel file, so only the screen decides the result.
TEST_P(XfceCases, ReadsTheMonitorsPicture) {
    test::TempDir dir;
    dir.write(QStringLiteral("xfce4-desktop.xml"), kXfceChannel);
    const XfceDesktopPicture source({dir.file(QStringLiteral("xfce4-desktop.xml"))});
    ASSERT_TRUE(source.isAvailable());
    EXPECT_EQ(source.picture(GetParam().screen), GetParam().expected);
}

// The rows follow the lookup order. HDMI-1 has a node under its name. eDP-1 has none, so its
// number 1 leads to monitor1. DP-2 is found by name, but image-style 0 means no picture is shown,
// despite its last-image. VGA-1 falls to monitor2, whose image-path sits on the monitor and not on
// a workspace. DP-9 with number 7 matches neither way.
INSTANTIATE_TEST_SUITE_P(
    Monitors, XfceCases,
    ::testing::Values(
        XfceCase{"ByOutputName", {QStringLiteral("HDMI-1"), 0, {}}, path("/pics/hdmi-first.jpg")},
        XfceCase{"ByNumber", {QStringLiteral("eDP-1"), 1, {}}, path("/pics/by-number.jpg")},
        XfceCase{"StyleNone", {QStringLiteral("DP-2"), 3, {}}, none()},
        XfceCase{"OlderRelease", {QStringLiteral("VGA-1"), 2, {}}, path("/pics/old-release.jpg")},
        XfceCase{"UnknownMonitor", {QStringLiteral("DP-9"), 7, {}}, none()}),
    [](const auto& info) { return std::string(info.param.name); });

// user.xml sets only the mode and the workspace number, and system.xml holds only the pictures, so
// the answer needs both files merged. Workspace 1 gives hdmi-second.jpg; without the mode the same
// screen gives hdmi-first.jpg, as in the ByOutputName row.
TEST(XfcePicture, SingleWorkspaceModeAndUserOverSystem) {
    test::TempDir dir;
    dir.write(QStringLiteral("system.xml"), kXfceChannel);
    dir.write(QStringLiteral("user.xml"), R"(<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="single-workspace-mode" type="bool" value="true"/>
    <property name="single-workspace-number" type="int" value="1"/>
  </property>
</channel>)");
    const XfceDesktopPicture source(
        {dir.file(QStringLiteral("user.xml")), dir.file(QStringLiteral("system.xml"))});
    EXPECT_EQ(source.picture({QStringLiteral("HDMI-1"), 0, {}}), path("/pics/hdmi-second.jpg"));
    EXPECT_FALSE(XfceDesktopPicture({dir.file(QStringLiteral("missing.xml"))}).isAvailable());
}

// KDE Plasma: containments of the desktop applets file.

class KdePicture : public ::testing::Test {
protected:
    void SetUp() override {
        // The image files contain just "x" and cannot be decoded, so a picture's size can only
        // come from its file name.
        for (const char* name : {"1920x1080.png", "3840x2160.png", "5120x2880.jpg"})
            dir.write(QStringLiteral("Mountain/contents/images/") + QLatin1String(name), "x");
        // Each containment sets one trap. 1 and 2 share screen 0 and differ by activity, and 2
        // writes its key with the [$e] suffix. 3 is a panel on screen 1, listed before the desktop
        // 4, whose path has no scheme and an escaped space. 5 uses another wallpaper plugin but
        // still has an Image entry. 6 names a package folder with a trailing slash.
        dir.write(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"),
                  "[ActionPlugins][0]\nRightButton;NoModifier=org.kde.contextmenu\n\n"
                  "[Containments][1]\nactivityId=aaa\nformfactor=0\nlastScreen=0\n"
                  "plugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n\n"
                  "[Containments][1][Wallpaper][org.kde.image][General]\n"
                  "Image=file:///pics/activity-a.jpg\n\n"
                  "[Containments][2]\nactivityId=bbb\nlastScreen=0\n"
                  "plugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n\n"
                  "[Containments][2][Wallpaper][org.kde.image][General]\n"
                  "Image[$e]=file:///pics/activity-b.jpg\n\n"
                  "[Containments][3]\nlastScreen=1\nplugin=org.kde.panel\n\n"
                  "[Containments][3][Wallpaper][org.kde.image][General]\n"
                  "Image=file:///pics/panel.jpg\n\n"
                  "[Containments][4]\nactivityId=aaa\nlastScreen=1\n"
                  "plugin=org.kde.desktopcontainment\nwallpaperplugin=org.kde.image\n\n"
                  "[Containments][4][Wallpaper][org.kde.image][General]\n"
                  "Image=/pics/with\\sspace.jpg\n\n"
                  "[Containments][5]\nlastScreen=2\nwallpaperplugin=org.kde.slideshow\n\n"
                  "[Containments][5][Wallpaper][org.kde.image][General]\n"
                  "Image=file:///pics/stale.jpg\n\n"
                  "[Containments][6]\nlastScreen=3\nwallpaperplugin=org.kde.image\n\n"
                  "[Containments][6][Wallpaper][org.kde.image][General]\n"
                  "Image=file://" +
                      QFile::encodeName(dir.file(QStringLiteral("Mountain"))) + "/\n");
    }

    test::TempDir dir;
};

TEST_F(KdePicture, PicksTheScreensDesktopContainment) {
    const KdeDesktopPicture source(dir.path());
    ASSERT_TRUE(source.isAvailable());
    EXPECT_EQ(source.picture({{}, 0, {}}), path("/pics/activity-a.jpg")); // oldest first
    EXPECT_EQ(source.picture({{}, 1, {}}), path("/pics/with space.jpg")); // the panel is no desktop
    EXPECT_EQ(source.picture({{}, 2, {}}), none());                       // another plugin
    // No containment has screen 9, and the picture of another screen must not stand in for it.
    EXPECT_EQ(source.picture({{}, 9, {}}), none());

    // The source is kept and not rebuilt, so this passes only if the current activity is looked up
    // again on a later picture() call. With bbb, containment 2 wins over the lower-numbered 1.
    dir.write(QStringLiteral("kactivitymanagerdrc"), "[main]\ncurrentActivity=bbb\n");
    EXPECT_EQ(source.picture({{}, 0, {}}), path("/pics/activity-b.jpg"));
}

// For 2880x1800 the 1920x1080 file is too small, and 3840x2160 is the smaller of the two that
// cover it. At 1280x800 all three cover, so the smallest wins. Nothing covers 7680x4320, so the
// largest is taken.
TEST_F(KdePicture, PackageGivesTheSmallestPictureCoveringTheScreen) {
    const KdeDesktopPicture source(dir.path());
    const QString images = dir.file(QStringLiteral("Mountain/contents/images/"));
    EXPECT_EQ(source.picture({{}, 3, QSize(2880, 1800)}), images + QStringLiteral("3840x2160.png"));
    EXPECT_EQ(source.picture({{}, 3, QSize(1280, 800)}), images + QStringLiteral("1920x1080.png"));
    EXPECT_EQ(source.picture({{}, 3, QSize(7680, 4320)}), images + QStringLiteral("5120x2880.jpg"));
}

// The chain: the running desktop's record first; nothing when no desktop keeps one.

TEST(LinuxWorkspaceChain, RunningDesktopFirst) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // With an empty value the paths below would start at the file system's root, so the test stops
    // before creating anything.
    ASSERT_FALSE(config.isEmpty());
    QDir().mkpath(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml"));
    QFile xfce(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"));
    ASSERT_TRUE(xfce.open(QIODevice::WriteOnly));
    xfce.write(kXfceChannel);
    // Closing flushes QFile's buffer; the sources open the file by its path and would otherwise
    // miss unwritten text.
    xfce.close();
    QFile kde(config + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    ASSERT_TRUE(kde.open(QIODevice::WriteOnly));
    // The containment has no plugin, activity or wallpaper plugin entry, and is still expected to
    // count as a desktop.
    kde.write(
        "[Containments][1]\nlastScreen=0\n\n[Containments][1][Wallpaper][org.kde.image][General]\n"
        "Image=/pics/kde.jpg\n");
    kde.close();
    // Both records can answer for this screen, XFCE by the name HDMI-1 and KDE by the number 0, so
    // the desktop name given to sourcesFor() is what decides.
    const ScreenRef screen{QStringLiteral("HDMI-1"), 0, QSize(1920, 1080)};
    EXPECT_EQ(
        LinuxWorkspace(LinuxWorkspace::sourcesFor(QStringLiteral("KDE"))).desktopPicture(screen),
        path("/pics/kde.jpg"));
    EXPECT_EQ(
        LinuxWorkspace(LinuxWorkspace::sourcesFor(QStringLiteral("XFCE"))).desktopPicture(screen),
        path("/pics/hdmi-first.jpg"));
}

// Builds the chain by hand on an empty folder. sourcesFor() could find the records that the test
// above leaves in the configuration folder.
TEST(LinuxWorkspaceChain, SchemaLessMachineHasNoPicture) {
    test::TempDir empty;
    std::vector<std::unique_ptr<DesktopPictureSource>> sources;
    sources.push_back(
        std::make_unique<GSettingsDesktopPicture>(QStringLiteral("GNOME"), empty.path()));
    sources.push_back(
        std::make_unique<XfceDesktopPicture>(QStringList{empty.file(QStringLiteral("x.xml"))}));
    sources.push_back(std::make_unique<KdeDesktopPicture>(empty.path()));
    EXPECT_EQ(LinuxWorkspace(std::move(sources)).desktopPicture(ScreenRef{}), none());
}

} // namespace
} // namespace brelwick

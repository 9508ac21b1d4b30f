// Draws each tab of the settings window into <folder>/settings-<tab>.png, headless, over
// scratch settings, so the panes can be looked at without running the program.

#include "awake/AwakeState.h"
#include "lock/LockPreview.h"
#include "lock/LockTexts.h"
#include "platform/Biometrics.h"
#include "platform/Clock.h"
#include "platform/LoginItems.h"
#include "platform/Sounds.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "prefs/RecordingGate.h"
#include "prefs/ShortcutRecorderModel.h"
#include "settings/SettingsWindowController.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>

using namespace brelwick;

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(9, 41));

class StillClock final : public Clock {
public:
    QDateTime now() const override { return kNow; }
    Moment monotonic() const override { return Moment(std::chrono::hours(1)); }
};

// A reader with a finger enrolled, so the lock tab shows its switch in use.
class EnrolledReader final : public Biometrics {
public:
    using Biometrics::available;
    bool available(QDeadlineTimer) const override { return true; }
    void evaluate(const QString&, Reply reply) override { reply(false, -1); }
    void invalidate() override {}
};

class StartsAtLogin final : public LoginItems {
public:
    bool enabled() const override { return true; }
    bool enable(QString*) override { return true; }
    bool disable(QString*) override { return true; }
};

class Silence final : public Sounds {
public:
    void play(Named, double) override {}
    void beep() override {}
};

} // namespace

QString fullScreenNote() {
    return LockTexts::coverPaneLine(LockCover::Kind::fullScreen,
                                    QStringLiteral("xdg-shell, keyboard-shortcuts-inhibit")) +
           QLatin1Char('\n') + LockTexts::fullScreenWeaker;
}

int main(int argc, char** argv) {
    const auto screen = LockPreview::useHeadlessScreen();
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    // As a desktop that takes no global hot keys from programs shows the panes.
    const bool noHotKeys = args.removeAll(QStringLiteral("--no-hot-keys")) > 0;
    // As a desktop that tells no program the idle time, or the pointer at a corner.
    const bool noIdleTime = args.removeAll(QStringLiteral("--no-idle-time")) > 0;
    const bool noHotCorner = args.removeAll(QStringLiteral("--no-hot-corner")) > 0;
    // As a Wayland desktop that lets the lock cover the screens with full-screen windows only.
    const bool fullScreenCover = args.removeAll(QStringLiteral("--full-screen-cover")) > 0;
    if (args.size() != 2) {
        err << "usage: brelwick-pane-shots [--no-hot-keys] [--no-idle-time] [--no-hot-corner] "
               "[--full-screen-cover] <folder>"
            << Qt::endl;
        return 1;
    }
    const QDir out(args[1]);
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir().mkpath(out.path())) {
        err << "cannot write to " << out.path() << Qt::endl;
        return 1;
    }

    DefaultsStore store(scratch.path());
    Prefs prefs(store);
    prefs.setAwakeMinutes(120);
    StillClock clock;
    AwakeState awake;
    awake.setUntil(clock.monotonic() + std::chrono::minutes(90));
    awake.setActive(true);
    EnrolledReader reader;
    Silence silence;
    RecordingGate recordings;
    ShortcutRecorderModel lockRecorder(prefs, silence, recordings, {});
    ShortcutRecorderModel awakeRecorder(prefs, silence, recordings, {});

    SettingsWindowController settings(
        PaneServices{prefs,
                     awake,
                     clock,
                     reader,
                     lockRecorder,
                     awakeRecorder,
                     {},
                     PaneDesktop{!noHotKeys, !noIdleTime, !noHotCorner,
                                 fullScreenCover ? fullScreenNote() : QString()}});
    StartsAtLogin login;
    QCoreApplication::setApplicationVersion(QStringLiteral(BRELWICK_VERSION));
    settings.general = {&login, QUrl(QStringLiteral(BRELWICK_WEBSITE)), {}, {}};
    settings.window()->show();
    for (Tab tab : allTabs) {
        settings.select(tab);
        // Layouts settle over a few turns (the scroll bar goes once the form has its width).
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const QString file = out.filePath(QStringLiteral("settings-%1.png").arg(rawValue(tab)));
        if (!settings.window()->grab().save(file)) {
            err << "cannot write " << file << Qt::endl;
            return 1;
        }
        QTextStream(stdout) << file << Qt::endl;
    }
    return 0;
}

#pragma once

#include "Eventually.h"
#include "FakeAgentServices.h"
#include "FakeGlobalHotKeys.h"
#include "FakePowerSources.h"
#include "FakeTriggerSources.h"
#include "FakeWakeTimer.h"
#include "FakeWorld.h"
#include "TempDir.h"
#include "agent/Agent.h"
#include "agent/StatusIcon.h"
#include "awake/AwakeState.h"
#include "diag/Diag.h"
#include "lock/ClearSecureField.h"
#include "prefs/RecordingGate.h"
#include "prefs/ShortcutRecorderModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

/// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '\n';
    for (const QString& s : l)
        *os << "  " << s.toStdString() << '\n';
}

namespace brelwick::test {

inline const QString kAgentPassword = QStringLiteral("열려라 참깨");

/// An agent over fakes, with real preferences and password files in a scratch folder.
class AgentFixture : public ::testing::Test, public FakeWorld {
protected:
    AgentFixture() {
        // The log outlives each test of the executable; every test reads only its own lines.
        QFile::remove(Diag::fileURL());
    }

    ~AgentFixture() override {
        agent.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Agent& make() {
        agent = std::make_unique<Agent>(AgentServices{
            lockServices(inputOverride), prefs, awake, sourcesOverride ? *sourcesOverride : sources,
            alertsOverride ? *alertsOverride : alerts, sounds, notes, links,
            entryOverride ? *entryOverride : entry, idle, pointer, hotKeys, loginItems,
            mailOverride ? *mailOverride : mail, trays,
            QUrl(QStringLiteral("https://brelwick.example")),
            QStringLiteral("help@brelwick.example"), lockRecorder, awakeRecorder,
            desktopShortcuts, awakeTimer});
        return *agent;
    }

    /// Built and launched by the user, with a password stored.
    Agent& launched(bool atLogin = true) {
        passwords.save(kAgentPassword);
        make().launch(atLogin);
        return *agent;
    }

    void unlockWith(const QString& text) {
        agent->controller().field()->setText(text);
        agent->controller().submit();
        // The password is checked off the main thread.
        ASSERT_TRUE(eventually([this] { return !agent->controller().checking(); }));
    }

    /// Diagnostic log lines without their time stamps.
    static QStringList logLines() {
        QStringList lines;
        for (const QString& line : Diag::recent(100).split(QLatin1Char('\n')))
            lines << line.mid(21);
        return lines;
    }

    void setLowBattery(bool low) { sources.list = QList<Battery>{Battery{low ? 15 : 80, low}}; }

    AwakeState awake;
    FakePowerSources sources;
    /// Read instead of sources when set, for the real reader over a fixture tree.
    PowerSources* sourcesOverride = nullptr;
    /// Used instead of the fakes when set: the real dialogs and grabs on a real display.
    Alerts* alertsOverride = nullptr;
    PasswordEntry* entryOverride = nullptr;
    InputGrab* inputOverride = nullptr;
    FakeAlerts alerts;
    FakeSounds sounds;
    FakeNotifications notes;
    FakeWebLinks links;
    FakePasswordEntry entry;
    FakeIdleTime idle;
    FakePointer pointer;
    FakeGlobalHotKeys hotKeys;
    FakeLoginItems loginItems;
    FakeMailCompose mail;
    /// Used instead of mail when set, for the real composer.
    MailCompose* mailOverride = nullptr;
    FakeTrayHosts trays;
    FakeDesktopShortcuts desktopShortcuts;
    FakeWakeTimer awakeTimer;
    RecordingGate recordings;
    ShortcutRecorderModel lockRecorder{prefs, sounds, recordings,
                                       [this] { registerThroughAgent(); }};
    ShortcutRecorderModel awakeRecorder{prefs, sounds, recordings,
                                        [this] { registerThroughAgent(); }};
    std::unique_ptr<Agent> agent;

private:
    void registerThroughAgent() {
        if (agent)
            agent->registerHotKeys();
    }
};

} // namespace brelwick::test

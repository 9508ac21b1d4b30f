#pragma once

#include "platform/Alerts.h"
#include "platform/DesktopShortcuts.h"
#include "platform/LoginItems.h"
#include "platform/MailCompose.h"
#include "platform/Notifications.h"
#include "platform/Sounds.h"
#include "platform/TrayHosts.h"
#include "platform/WebLinks.h"
#include "settings/PasswordDialog.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace brelwick::test {

/// Records each alert as "message | informative" and returns at once.
class FakeAlerts final : public Alerts {
public:
    void runModal(const QString& message, const QString& informative = {}) override {
        shown << (informative.isEmpty() ? message : message + QStringLiteral(" | ") + informative);
        if (onAlert)
            onAlert();
    }
    /// Records a sheet as "sheet: message | informative" and the window it was put on.
    void beginSheet(QWidget* window, const QString& message,
                    const QString& informative = {}) override {
        sheetWindows << window;
        shown << QStringLiteral("sheet: ") + message + QStringLiteral(" | ") + informative;
    }
    QStringList shown;
    QList<QWidget*> sheetWindows;
    std::function<void()> onAlert;
};

/// Records each notification as "title | body".
class FakeNotifications final : public Notifications {
public:
    void requestAuthorization() override { ++authorizations; }
    void post(const QString& title, const QString& body) override {
        posted << title + QStringLiteral(" | ") + body;
    }
    QStringList posted;
    int authorizations = 0;
};

/// Records "Pop 0.35", "Bottle 0.25" and "beep".
class FakeSounds final : public Sounds {
public:
    void play(Named name, double volume) override {
        played << QStringLiteral("%1 %2")
                      .arg(name == Named::Pop ? QStringLiteral("Pop") : QStringLiteral("Bottle"))
                      .arg(volume);
    }
    void beep() override { played << QStringLiteral("beep"); }
    QStringList played;
};

class FakeWebLinks final : public WebLinks {
public:
    void openURL(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

/// The session's login record as a flag; a refusal makes the next change fail.
class FakeLoginItems final : public LoginItems {
public:
    bool enabled() const override { return state; }
    bool enable(QString* error) override { return change(true, error); }
    bool disable(QString* error) override { return change(false, error); }
    bool state = false;
    bool refuse = false;
    QStringList calls;

private:
    bool change(bool on, QString* error) {
        calls << (on ? QStringLiteral("enable") : QStringLiteral("disable"));
        if (refuse) {
            *error = QStringLiteral("refused");
            return false;
        }
        state = on;
        return true;
    }
};

/// Keeps each draft; answers as told, and fails later when told to.
class FakeMailCompose final : public MailCompose {
public:
    bool compose(const MailDraft& draft, std::function<void()> failed) override {
        drafts.push_back(draft);
        if (failsLater)
            later = std::move(failed);
        return available;
    }
    bool available = true;
    bool failsLater = false;
    std::function<void()> later;
    QList<MailDraft> drafts;
};

/// The desktop's combinations as the test sets them.
class FakeDesktopShortcuts final : public DesktopShortcuts {
public:
    QList<DesktopShortcut> shortcuts() const override { return list; }
    QList<DesktopShortcut> list;
};

/// A tray the test puts up or takes down; changed() tells the watcher, as a panel would.
class FakeTrayHosts final : public TrayHosts {
public:
    bool available() const override { return present; }
    std::optional<QColor> foreground() const override { return colour; }
    void watch(std::function<void()> changed) override { onChange = std::move(changed); }
    void changed() {
        if (onChange)
            onChange();
    }
    bool present = true;
    std::optional<QColor> colour;
    std::function<void()> onChange;
};

/// Answers the password dialog from a queue; an empty queue cancels.
class FakePasswordEntry final : public PasswordEntry {
public:
    std::optional<Answer> ask(bool initial) override {
        modes << initial;
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    /// A "저장" press with these two fields; nothing: "취소".
    void then(std::optional<Answer> a) { answers.push_back(std::move(a)); }
    std::deque<std::optional<Answer>> answers;
    QList<bool> modes;
};

} // namespace brelwick::test

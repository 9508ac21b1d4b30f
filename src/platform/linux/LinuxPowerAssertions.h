#pragma once

#include "platform/PowerAssertions.h"

#include <QDBusConnection>
#include <QObject>

#include <map>
#include <memory>
#include <vector>

namespace brelwick {

class Inhibitor;
class X11Connection;

/// Power assertions delivered by the desktop's inhibitors. Each assertion type has a few
/// chains; every chain is asked, and within a chain the first inhibitor (in the order given)
/// that takes the hold keeps it. The assertion exists when at least one chain took it.
/// Each assertion gets its own holds, so two owners never share one. A request waits no
/// longer than the budget, however the services behave.
class LinuxPowerAssertions final : public QObject, public PowerAssertions {
    Q_OBJECT
public:
    using Chain = std::vector<Inhibitor*>;

    /// Takes ownership of every inhibitor given.
    LinuxPowerAssertions(std::vector<Chain> system, std::vector<Chain> display,
                         QObject* parent = nullptr);
    ~LinuxPowerAssertions() override;

    /// System: logind, plus GNOME's session manager or else the PowerManagement service.
    /// Display: the ScreenSaver service, else GNOME's session manager, else (with an X
    /// connection) the X server's own screen saver.
    static std::unique_ptr<LinuxPowerAssertions>
    forDesktop(QDBusConnection systemBus, QDBusConnection sessionBus, X11Connection* x);

    using PowerAssertions::create;
    std::optional<quint32> create(Type type, const QString& name, QDeadlineTimer deadline) override;
    void release(quint32 id) override;

    /// The longest a create() waits for the services, whatever the caller's deadline;
    /// 200 ms unless changed.
    void setBudget(int milliseconds) { budgetMs_ = milliseconds; }

private:
    std::vector<Chain>& chainsFor(Type type);
    quint32 nextId();

    std::vector<Chain> system_;
    std::vector<Chain> display_;
    std::map<quint32, Type> live_;
    quint32 lastId_ = 0;
    int budgetMs_ = 200;
};

} // namespace brelwick

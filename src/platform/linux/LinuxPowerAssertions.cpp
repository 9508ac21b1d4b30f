/*
 * Keeps the system or the display awake by placing holds with several desktop services under one
 * id. create() starts requests with the available inhibitors of the type's chains, then settles
 * them chain by chain, keeping at most one hold per chain and dropping the rest. An id enters
 * live_ only if some chain held, and release() uses the type stored there to find the same chains
 * again.
 */
#include "platform/linux/LinuxPowerAssertions.h"

#include "platform/linux/GnomeSessionInhibitor.h"
#include "platform/linux/LogindInhibitor.h"
#include "platform/linux/PowerManagementInhibitor.h"
#include "platform/linux/ScreenSaverInhibitor.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/XScreenSaverInhibitor.h"

namespace brelwick {

LinuxPowerAssertions::LinuxPowerAssertions(std::vector<Chain> system, std::vector<Chain> display,
                                           QObject* parent)
    : QObject(parent), system_(std::move(system)), display_(std::move(display)) {
    // The chains hold plain pointers; ownership lies with the Qt parent, which deletes the
    // inhibitors along with this object.
    for (auto* chains : {&system_, &display_})
        for (const Chain& chain : *chains)
            for (Inhibitor* inhibitor : chain)
                inhibitor->setParent(this);
}

LinuxPowerAssertions::~LinuxPowerAssertions() = default;

std::unique_ptr<LinuxPowerAssertions> LinuxPowerAssertions::forDesktop(QDBusConnection systemBus,
                                                                       QDBusConnection sessionBus,
                                                                       X11Connection* x) {
    using Flag = GnomeSessionInhibitor::Flag;
    std::vector<Chain> system{
        {new LogindInhibitor(systemBus)},
        {new GnomeSessionInhibitor(sessionBus, Flag::Suspend),
         new PowerManagementInhibitor(sessionBus)},
    };
    Chain screen{new ScreenSaverInhibitor(sessionBus),
                 new GnomeSessionInhibitor(sessionBus, Flag::Idle)};
    // Order in a chain is preference, so the X server's saver is kept only if both services before
    // it fail to hold.
    if (x)
        screen.push_back(new XScreenSaverInhibitor(x));
    return std::make_unique<LinuxPowerAssertions>(std::move(system),
                                                  std::vector<Chain>{std::move(screen)});
}

std::vector<LinuxPowerAssertions::Chain>& LinuxPowerAssertions::chainsFor(Type type) {
    return type == Type::PreventUserIdleSystemSleep ? system_ : display_;
}

// The counter may wrap from 4294967295 to 0, so 0 is skipped, and so is an id still live from an
// earlier round.
quint32 LinuxPowerAssertions::nextId() {
    do {
        ++lastId_;
    } while (lastId_ == 0 || live_.count(lastId_) != 0);
    return lastId_;
}

std::optional<quint32> LinuxPowerAssertions::create(Type type, const QString& name,
                                                    QDeadlineTimer callerDeadline) {
    const quint32 id = nextId();
    // The earlier deadline wins: a budget of 200 ms and a caller with 50 ms left give 50.
    const QDeadlineTimer deadline = qMin(QDeadlineTimer(budgetMs_), callerDeadline);
    std::vector<Chain>& chains = chainsFor(type);
    // Ask everybody at once so that one slow service costs the budget once, not per service.
    for (const Chain& chain : chains)
        for (Inhibitor* inhibitor : chain)
            if (inhibitor->isAvailable())
                inhibitor->begin(id, name, deadline);
    bool held = false;
    for (const Chain& chain : chains) {
        bool chainHeld = false;
        for (Inhibitor* inhibitor : chain) {
            // Once the chain is held, settle() is not called on later inhibitors. Those, and ones
            // that failed or are unavailable, go on to drop(), which therefore also receives ids
            // that were never begun there.
            if (!chainHeld && inhibitor->isAvailable() && inhibitor->settle(id)) {
                chainHeld = true;
                continue;
            }
            // A later choice of a chain that is already served gives back what it got.
            inhibitor->drop(id);
        }
        held = held || chainHeld;
    }
    // The loop has already dropped the id everywhere, so a failed request needs no further
    // cleanup.
    if (!held)
        return std::nullopt;
    live_.emplace(id, type);
    return id;
}

void LinuxPowerAssertions::release(quint32 id) {
    // An unknown id, or one released before, changes nothing.
    auto it = live_.find(id);
    if (it == live_.end())
        return;
    // Which inhibitor kept the hold isn't recorded, so all in the type's chains are told to drop
    // the id.
    for (const Chain& chain : chainsFor(it->second))
        for (Inhibitor* inhibitor : chain)
            inhibitor->drop(id);
    live_.erase(it);
}

} // namespace brelwick

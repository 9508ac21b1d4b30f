#pragma once

#include "platform/IdleTime.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

struct wl_proxy;

namespace brelwick {

class WaylandConnection;

/// The compositor's idle notification: ext-idle-notify-v1, else KDE's older
/// org_kde_kwin_idle. Either says when the seat has gone a given time without input and
/// when input came back, never how long it has been: the reading is worked out from those.
class WaylandIdleTime final : public IdleTime {
public:
    enum class Protocol { ExtIdleNotify, KdeIdle };

    /// The first of the protocols the compositor offers, with a seat to watch; null when it
    /// offers neither.
    static std::unique_ptr<WaylandIdleTime> offered(WaylandConnection* connection);
    ~WaylandIdleTime() override;

    Protocol protocol() const { return protocol_; }
    /// The protocol's global, as the log names it.
    QString protocolName() const;

    /// Nothing without a watch, or once the compositor has gone; 0 while the seat is not
    /// idle for the watch's time (all a notification can tell); once it is, that time and
    /// what has gone by since.
    std::optional<double> secondsSinceLastInput() const override;
    bool watch(double seconds, std::function<void()> reached) override;

private:
    struct Listeners;

    WaylandIdleTime(WaylandConnection* connection, Protocol protocol, wl_proxy* manager);
    void dropNotification();
    void idled();
    void resumed();

    QPointer<WaylandConnection> w_;
    Protocol protocol_;
    wl_proxy* manager_;
    wl_proxy* notification_ = nullptr;
    // Counts the watches set, so that an answer queued for one is not taken for the next.
    quint64 made_ = 0;
    double seconds_ = 0;
    bool idle_ = false;
    QElapsedTimer idleSince_;
    std::function<void()> reached_;
    // Calls queued to the event loop go with it.
    QObject context_;
};

} // namespace brelwick

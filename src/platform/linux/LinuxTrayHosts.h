#pragma once

#include "platform/TrayHosts.h"

#include <QObject>

class QDBusServiceWatcher;

namespace brelwick {

class X11Connection;

/// A status notifier host registered on the session bus, or an XEmbed tray owning the
/// first screen's tray selection. Watched through the watcher's name and signals and,
/// on X, the selection's owner (XFixes) and its manager window's colours (PropertyNotify).
class LinuxTrayHosts final : public QObject, public TrayHosts {
    Q_OBJECT
public:
    LinuxTrayHosts();
    ~LinuxTrayHosts() override;

    bool available() const override;
    /// The foreground of _NET_SYSTEM_TRAY_COLORS on the tray's manager window.
    std::optional<QColor> foreground() const override;
    void watch(std::function<void()> changed) override;
    static bool statusNotifierHost();
    static bool xembedTray();

private Q_SLOTS:
    void hostsChanged();

private:
    void watchX();
    void followManager();

    std::function<void()> changed_;
    bool queued_ = false;
    QDBusServiceWatcher* watcher_ = nullptr;
    X11Connection* x_ = nullptr;
    int selectionListener_ = 0;
    int propertyListener_ = 0;
    quint32 manager_ = 0;
};

} // namespace brelwick

#pragma once

#include "platform/TrayHosts.h"

namespace brelwick {

/// A status notifier host registered on the session bus, or an XEmbed tray owning the
/// first screen's tray selection.
class LinuxTrayHosts final : public TrayHosts {
public:
    bool available() const override;
    /// The foreground of _NET_SYSTEM_TRAY_COLORS on the tray's manager window.
    std::optional<QColor> foreground() const override;
    static bool statusNotifierHost();
    static bool xembedTray();
};

} // namespace brelwick

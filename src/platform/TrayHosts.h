#pragma once

#include <QColor>
#include <functional>
#include <optional>

namespace brelwick {

/// Whether some panel can show a tray icon at this moment.
class TrayHosts {
public:
    virtual ~TrayHosts() = default;
    virtual bool available() const = 0;
    /// The text colour the panel asks its tray icons to be drawn in, if it names one.
    virtual std::optional<QColor> foreground() const { return std::nullopt; }
    /// Calls changed, from the event loop, whenever a host may have come or gone or the
    /// panel may name another colour; replaces an earlier watch.
    virtual void watch(std::function<void()> changed) { (void)changed; }
};

} // namespace brelwick

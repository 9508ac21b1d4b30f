#pragma once

#include <QColor>
#include <optional>

namespace brelwick {

/// Whether some panel can show a tray icon at this moment.
class TrayHosts {
public:
    virtual ~TrayHosts() = default;
    virtual bool available() const = 0;
    /// The text colour the panel asks its tray icons to be drawn in, if it names one.
    virtual std::optional<QColor> foreground() const { return std::nullopt; }
};

} // namespace brelwick

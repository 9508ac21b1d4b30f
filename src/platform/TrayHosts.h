#pragma once

namespace brelwick {

/// Whether some panel can show a tray icon at this moment.
class TrayHosts {
public:
    virtual ~TrayHosts() = default;
    virtual bool available() const = 0;
};

} // namespace brelwick

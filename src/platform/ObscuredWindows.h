#pragma once

#include <QtGlobal>
#include <functional>

namespace brelwick {

/// Reports our windows being covered by another window.
class ObscuredWindows {
public:
    using Handler = std::function<void(quint64 windowId)>;
    virtual ~ObscuredWindows() = default;
    /// Starts reporting for windowId (a QWidget/QWindow winId()); cheap, may repeat.
    virtual void watch(quint64 windowId) = 0;
    /// handler runs on the main thread as soon as a watched window is partly or fully hidden.
    virtual void setHandler(Handler handler) = 0;
};

} // namespace brelwick

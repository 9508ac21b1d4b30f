#include "platform/linux/X11IdleTime.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace brelwick {

std::optional<double> X11IdleTime::secondsSinceLastInput() const {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error))
        return std::nullopt;
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info))
        return std::nullopt;
    return double(info.idle) / 1000.0;
}

} // namespace brelwick

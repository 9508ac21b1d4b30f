#include "platform/linux/XScreenSaverInhibitor.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace brelwick {

XScreenSaverInhibitor::XScreenSaverInhibitor(const QByteArray& displayName, QObject* parent)
    : Inhibitor(parent) {
    display_ = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display_)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    // Suspend arrived with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(display_, &event, &error) ||
        !XScreenSaverQueryVersion(display_, &major, &minor) || (major == 1 && minor < 1) ||
        major < 1) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

XScreenSaverInhibitor::~XScreenSaverInhibitor() {
    if (display_)
        XCloseDisplay(display_);
}

bool XScreenSaverInhibitor::isAvailable() const {
    return display_ != nullptr;
}

void XScreenSaverInhibitor::begin(quint32, const QString&, QDeadlineTimer) {
    // Nothing to start: settle() only runs when the services before us failed, and a
    // suspend taken only to be dropped again would be noise.
}

bool XScreenSaverInhibitor::settle(quint32 key) {
    if (!display_)
        return false;
    if (held_.insert(key).second) {
        XScreenSaverSuspend(display_, True);
        XFlush(display_);
    }
    return true;
}

void XScreenSaverInhibitor::drop(quint32 key) {
    if (!display_ || held_.erase(key) == 0)
        return;
    XScreenSaverSuspend(display_, False);
    XFlush(display_);
}

} // namespace brelwick

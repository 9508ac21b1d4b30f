#include "platform/linux/XScreenSaverInhibitor.h"

#include "platform/linux/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace brelwick {

XScreenSaverInhibitor::XScreenSaverInhibitor(X11Connection* x, QObject* parent)
    : Inhibitor(parent) {
    Display* display = x ? x->display() : nullptr;
    if (!display)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    // Suspend arrived with version 1.1 of the extension.
    if (XScreenSaverQueryExtension(display, &event, &error) &&
        XScreenSaverQueryVersion(display, &major, &minor) && (major > 1 || minor >= 1))
        x_ = x;
}

X11Connection* XScreenSaverInhibitor::live() const {
    return x_ && X11Connection::get() == x_ ? x_ : nullptr;
}

bool XScreenSaverInhibitor::isAvailable() const {
    return live() != nullptr;
}

void XScreenSaverInhibitor::begin(quint32, const QString&, QDeadlineTimer) {
    // Nothing to start: settle() only runs when the services before us failed, and a
    // suspend taken only to be dropped again would be noise.
}

bool XScreenSaverInhibitor::settle(quint32 key) {
    X11Connection* x = live();
    if (!x)
        return false;
    if (held_.insert(key).second) {
        XScreenSaverSuspend(x->display(), True);
        XFlush(x->display());
    }
    return true;
}

void XScreenSaverInhibitor::drop(quint32 key) {
    X11Connection* x = live();
    if (held_.erase(key) == 0 || !x)
        return;
    XScreenSaverSuspend(x->display(), False);
    XFlush(x->display());
}

} // namespace brelwick

#include "platform/linux/LinuxApplicationServices.h"

#include <QApplication>
#include <QWidget>

namespace brelwick {

void LinuxApplicationServices::raiseAndFocus() {
    // Focus goes to a window that has somewhere to put keys, not just any of ours.
    QWidget* target = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        w->raise();
        if (!target || (!target->focusWidget() && w->focusWidget()))
            target = w;
    }
    if (target && !QApplication::activeWindow())
        target->activateWindow();
}

bool LinuxApplicationServices::isActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void LinuxApplicationServices::terminate() {
    QCoreApplication::exit(0);
}

} // namespace brelwick

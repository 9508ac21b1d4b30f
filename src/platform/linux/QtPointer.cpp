/*
 * Answers where the pointer is and which screens exist from Qt's global state, holding none of its
 * own.
 */
#include "platform/linux/QtPointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace brelwick {

QPoint QtPointer::position() const {
    return QCursor::pos();
}

QList<QRect> QtPointer::screens() const {
    QList<QRect> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first; with none, the list keeps Qt's order.
    if (primary)
        result << primary->geometry();
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            result << s->geometry();
    return result;
}

} // namespace brelwick

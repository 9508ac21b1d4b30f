/*
 * Keeps a switch value in step with the login-item service: setOn() announces a change, then
 * writes it, and a failed write calls setOn() again with the service's own state.
 */
#include "settings/LoginItem.h"

#include "platform/LoginItems.h"

#include <QPointer>
#include <QTimer>

namespace brelwick {

LoginItem::LoginItem(LoginItems& items, QObject* parent)
    : QObject(parent), items_(items), on_(items.enabled()) {}

void LoginItem::setOn(bool on) {
    const bool changed = on != on_;
    on_ = on;
    if (changed)
        emit onChanged(on_);
    synchronise();
}

void LoginItem::synchronise() {
    // Also ends the way back after a failure, when both sides already agree.
    if (on_ == items_.enabled())
        return;
    QString error;
    if (on_ ? items_.enable(&error) : items_.disable(&error))
        return;
    QPointer<LoginItem> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setOn(self->items_.enabled());
    });
}

} // namespace brelwick

#include "platform/linux/CanberraSounds.h"

#include <QApplication>
#include <algorithm>
#include <canberra.h>
#include <cmath>

namespace brelwick {

CanberraSounds::~CanberraSounds() {
    if (context_)
        ca_context_destroy(context_);
}

const char* CanberraSounds::eventId(Named name) {
    switch (name) {
    case Named::Pop:
        return "message-new-instant";
    case Named::Bottle:
        break;
    }
    return "complete";
}

QString CanberraSounds::decibels(double volume) {
    const double v = std::clamp(volume, 0.0001, 1.0);
    return QString::number(20.0 * std::log10(v), 'f', 2);
}

void CanberraSounds::play(Named name, double volume) {
    // The context opens the sound server on first use only, so a silent machine pays
    // nothing until a sound is asked for, and once it failed nothing more.
    if (unavailable_)
        return;
    if (!context_) {
        if (ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            unavailable_ = true;
            return;
        }
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "brelwick", nullptr);
    }
    const QByteArray db = decibels(volume).toLatin1();
    ca_context_play(context_, 0, CA_PROP_EVENT_ID, eventId(name), CA_PROP_CANBERRA_VOLUME,
                    db.constData(), CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
}

void CanberraSounds::beep() {
    QApplication::beep();
}

} // namespace brelwick

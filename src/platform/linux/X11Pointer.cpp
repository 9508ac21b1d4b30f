#include "platform/linux/X11Pointer.h"

#include "platform/linux/X11Connection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace brelwick {

X11Pointer::X11Pointer(QObject* parent) : QObject(parent), x_(X11Connection::get()) {
    if (qGuiApp) {
        // A screen that comes, goes or moves can put a still pointer into a corner.
        auto follow = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, &X11Pointer::changed);
        };
        for (QScreen* screen : QGuiApplication::screens())
            follow(screen);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* screen) {
            follow(screen);
            changed();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &X11Pointer::changed);
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &X11Pointer::changed);
    }
    if (!x_)
        return;
    const xcb_query_extension_reply_t* ext =
        xcb_get_extension_data(x_->connection(), &xcb_input_id);
    if (!ext || !ext->present)
        return;
    opcode_ = ext->major_opcode;
    listener_ = x_->listen(XCB_GE_GENERIC, [this](const xcb_generic_event_t* event) {
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (ge->extension != opcode_ || ge->event_type != XCB_INPUT_RAW_MOTION)
            return false;
        // Events already on their way when the selection was dropped end here too.
        if (selected_) {
            select(false);
            changed();
        }
        return true;
    });
}

X11Pointer::~X11Pointer() {
    if (!x_ || X11Connection::get() != x_)
        return;
    if (listener_)
        x_->unlisten(listener_);
    if (selected_) {
        select(false);
        xcb_flush(x_->connection());
    }
}

QPoint X11Pointer::position() const {
    return QCursor::pos();
}

QList<QRect> X11Pointer::screens() const {
    QList<QRect> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        result << primary->geometry();
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            result << s->geometry();
    return result;
}

bool X11Pointer::select(bool on, bool checked) {
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u};
    xcb_connection_t* c = x_->connection();
    selected_ = on;
    if (!checked) {
        xcb_input_xi_select_events(c, x_->root(), 1, &mask.head);
        xcb_flush(c);
        return true;
    }
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, x_->root(), 1, &mask.head)),
        &std::free);
    selected_ = on && !error;
    return !error;
}

bool X11Pointer::watch(std::function<void()> moved) {
    if (!listener_)
        return false;
    if (!probed_) {
        // Asked once: a server that refuses the selection is polled instead.
        probed_ = true;
        usable_ = select(true, true);
    }
    if (!usable_)
        return false;
    moved_ = std::move(moved);
    if (!selected_)
        select(true);
    return true;
}

void X11Pointer::changed() {
    if (!moved_)
        return;
    // Answered in a later turn, never inside the X event dispatch.
    QMetaObject::invokeMethod(
        this,
        [this, moved = std::exchange(moved_, {})] {
            if (moved)
                moved();
        },
        Qt::QueuedConnection);
}

} // namespace brelwick

/*
 * Reports pointer movement, or a push into given corner areas, once per request. watch() and
 * watchCorners() each store their callback in the same moved_, so a newer request replaces the one
 * before. X events and screen changes both end in changed(), which takes the callback out and
 * queues it, so a caller that wants another notice has to ask again. select() keeps the XInput2
 * event selection in step with this, and raiseBarriers() the barriers on the server.
 */
#include "platform/linux/X11Pointer.h"

#include "platform/linux/X11Connection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xfixes.h>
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
        // A new primary screen also changes the order that screens() returns.
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &X11Pointer::changed);
    }
    if (!x_)
        return;
    const xcb_query_extension_reply_t* ext =
        xcb_get_extension_data(x_->connection(), &xcb_input_id);
    // listener_ stays 0 from here, which makes watch() and watchCorners() return false.
    if (!ext || !ext->present)
        return;
    opcode_ = ext->major_opcode;
    listener_ = x_->listen(XCB_GE_GENERIC, [this](const xcb_generic_event_t* event) {
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // All extensions share this one event type; the major opcode tells whose event it is.
        if (ge->extension != opcode_)
            return false;
        if (ge->event_type == XCB_INPUT_BARRIER_HIT) {
            const auto* hit = reinterpret_cast<const xcb_input_barrier_hit_event_t*>(event);
            // Hits still under way from barriers deleted since are no longer in the list and are
            // not reported.
            if (!barrierIds_.contains(hit->barrier))
                return false;
            changed();
            return true;
        }
        if (ge->event_type != XCB_INPUT_RAW_MOTION)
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
    // The connection outlives this object, so the listener, the selection and the barriers have to
    // be withdrawn one by one.
    if (listener_)
        x_->unlisten(listener_);
    if (selected_)
        select(false);
    raiseBarriers({});
    xcb_flush(x_->connection());
}

QPoint X11Pointer::position() const {
    return QCursor::pos();
}

QList<QRect> X11Pointer::screens() const {
    QList<QRect> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen comes first. Without one, the loop below lists all screens.
    if (primary)
        result << primary->geometry();
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            result << s->geometry();
    return result;
}

// A selection replaces the previous mask for the same window and device, so both bits are worked
// out afresh each time: turning motion off keeps barrier hits selected once barriers_ is true.
// Unchecked, true means only that the request was sent; checked, it waits for the server's
// verdict.
bool X11Pointer::select(bool on, bool checked) {
    // The request expects the mask bits directly behind the header, whose 1 is their length in
    // 4-byte words.
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           (on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u) |
               (barriers_.value_or(false) ? uint32_t(XCB_INPUT_XI_EVENT_MASK_BARRIER_HIT) : 0u)};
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
        // A successful probe leaves motion selected, so the first call needs no second request
        // below.
        usable_ = select(true, true);
    }
    if (!usable_)
        return false;
    moved_ = std::move(moved);
    if (!selected_)
        select(true);
    return true;
}

// Works out once whether barriers and their hit events can be had, and remembers the answer.
bool X11Pointer::barriersUsable() {
    if (barriers_)
        return *barriers_;
    // Set first, so that each early return below leaves a lasting no.
    barriers_ = false;
    if (!listener_)
        return false;
    xcb_connection_t* c = x_->connection();
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!fixes || !fixes->present)
        return false;
    using FixesVersion = std::unique_ptr<xcb_xfixes_query_version_reply_t, decltype(&std::free)>;
    using InputVersion = std::unique_ptr<xcb_input_xi_query_version_reply_t, decltype(&std::free)>;
    // Pointer barriers belong to XFixes 5, and the server expects a client to announce the version
    // before using its requests.
    const FixesVersion fv(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0),
                                                         nullptr),
                          &std::free);
    // Barrier events came with XInput 2.3; asking for it never lowers what Qt asked for.
    const InputVersion iv(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 3),
                                                           nullptr),
                          &std::free);
    // XInput 2.2 is turned down; 2.3, 2.4 and a later major version pass.
    if (!fv || fv->major_version < 5 || !iv ||
        (iv->major_version == 2 && iv->minor_version < 3) || iv->major_version < 2)
        return false;
    // select() reads barriers_ to add the hit events, so it has to be true before the attempt. If
    // the server refuses, the motion selection is put back without them.
    barriers_ = true;
    const bool motion = selected_;
    if (!select(motion, true)) {
        barriers_ = false;
        select(motion);
    }
    return *barriers_;
}

// Replaces all barriers with those for areas; an empty list just removes them. Sends no flush,
// which is left to the caller.
void X11Pointer::raiseBarriers(const QList<QRect>& areas) {
    if (areas == areas_)
        return;
    xcb_connection_t* c = x_->connection();
    // X has no request to move a barrier, so a change means deleting and creating.
    for (const quint32 id : std::as_const(barrierIds_))
        xcb_xfixes_delete_pointer_barrier(c, id);
    barrierIds_.clear();
    areas_ = areas;
    const QList<QRect> all = screens();
    auto covered = [&all](QPoint p) {
        for (const QRect& r : all)
            if (r.contains(p))
                return true;
        return false;
    };
    auto barrier = [&](int x1, int y1, int x2, int y2, uint32_t directions) {
        const quint32 id = xcb_generate_id(c);
        xcb_xfixes_create_pointer_barrier(c, id, x_->root(), quint16(x1), quint16(y1),
                                          quint16(x2), quint16(y2), directions, 0, nullptr);
        barrierIds_ << id;
    };
    for (const QRect& a : areas) {
        const QRect* screen = nullptr;
        for (const QRect& r : all)
            if (r.contains(a.center()))
                screen = &r;
        if (!screen)
            continue;
        // Only outer edges: across an edge another screen continues, a barrier would stop
        // the pointer on its way there. Each lets the pointer away from the edge freely.
        // The server stops a motion at the screen's edge before the barriers see it: a
        // single motion that lands in the corner is reported with the next push there.
        const QRect& s = *screen;
        // An area gets a barrier only on a side it shares exactly with its screen. QRect's
        // bottom() and right() are the last pixels inside, so the neighbour is probed one further:
        // for 1920x1080 at the origin, below the bottom edge means y = 1080.
        const bool top = a.top() == s.top() && !covered({a.center().x(), s.top() - 1});
        const bool bottom = a.bottom() == s.bottom() && !covered({a.center().x(), s.bottom() + 1});
        const bool left = a.left() == s.left() && !covered({s.left() - 1, a.center().y()});
        const bool right = a.right() == s.right() && !covered({s.right() + 1, a.center().y()});
        if (left)
            barrier(s.left(), a.top(), s.left(), a.bottom() + 1,
                    XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_X);
        // Barriers are lines between pixels, hence the + 1: on a screen 1920 wide at the origin
        // the last column is 1919 and the barrier stands at x = 1920.
        if (right)
            barrier(s.right() + 1, a.top(), s.right() + 1, a.bottom() + 1,
                    XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_X);
        if (top)
            barrier(a.left(), s.top(), a.right() + 1, s.top(),
                    XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_Y);
        if (bottom)
            barrier(a.left(), s.bottom() + 1, a.right() + 1, s.bottom() + 1,
                    XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_Y);
    }
}

bool X11Pointer::watchCorners(const QList<QRect>& areas, std::function<void()> reached) {
    // On false nothing has been changed for the caller: an earlier callback stays in place.
    if (!barriersUsable())
        return false;
    // Device motion elsewhere is what this wait saves.
    if (selected_)
        select(false);
    raiseBarriers(areas);
    xcb_flush(x_->connection());
    // Empty areas end the wait, with the barriers gone and no callback left.
    moved_ = areas.isEmpty() ? std::function<void()>() : std::move(reached);
    return true;
}

void X11Pointer::changed() {
    // Barriers stay up after a hit, so further hits arrive with nobody waiting and stop here.
    // Emptying moved_ before the call is queued makes a burst of events give one call, and lets
    // the callback ask for the next notice itself. With this as context, Qt drops the queued call
    // if the object is destroyed first.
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

/*
 * Measures how long the user has been idle and calls back once a chosen idle time is reached. The
 * measurement is a direct query to the screen saver extension; the callback comes from an alarm on
 * the Sync extension's IDLETIME counter, so no polling is needed. The first watch() runs setUp(),
 * which finds the counter and registers the listener, and later calls reuse both. One alarm and
 * one callback exist at a time.
 */
#include "platform/linux/X11IdleTime.h"

#include "platform/linux/X11Connection.h"

#include <QMetaObject>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <xcb/sync.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace brelwick {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Splits a 64-bit value into the two halves that the protocol carries: 300000 gives hi 0 and lo
// 300000, while 4294967301 (2^32 + 5) gives hi 1 and lo 5.
xcb_sync_int64_t syncValue(qint64 v) {
    return {int32_t(v >> 32), uint32_t(v & 0xffffffff)};
}

} // namespace

X11IdleTime::X11IdleTime() : x_(X11Connection::get()) {}

X11IdleTime::~X11IdleTime() {
    // After the application is gone get() no longer returns x_, and the pointer must not be
    // followed.
    if (!x_ || X11Connection::get() != x_)
        return;
    if (listener_)
        x_->unlisten(listener_);
    dropAlarm();
    xcb_flush(x_->connection());
}

std::optional<double> X11IdleTime::secondsSinceLastInput() const {
    Display* display = x_ ? x_->display() : nullptr;
    if (!display)
        return std::nullopt;
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error))
        return std::nullopt;
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info))
        return std::nullopt;
    // The extension counts in milliseconds: 1500 becomes 1.5 seconds.
    return double(info.idle) / 1000.0;
}

bool X11IdleTime::setUp() {
    // Set before the first check, so a failed probe is not repeated; watch() then sees that
    // counter_ is still XCB_NONE and returns false.
    probed_ = true;
    xcb_connection_t* c = x_->connection();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_sync_id);
    if (!ext || !ext->present)
        return false;
    // The Sync extension expects its version exchange before other requests, so this comes ahead
    // of the counter list.
    const Reply<xcb_sync_initialize_reply_t> version(
        xcb_sync_initialize_reply(c, xcb_sync_initialize(c, 3, 1), nullptr), &std::free);
    if (!version)
        return false;
    const Reply<xcb_sync_list_system_counters_reply_t> list(
        xcb_sync_list_system_counters_reply(c, xcb_sync_list_system_counters(c), nullptr),
        &std::free);
    if (!list)
        return false;
    // Read by hand: libxcb's iterator pads each entry wrongly and loses the names.
    // Each is a counter, an 8-byte resolution, a 2-byte name length and the name, padded
    // to four bytes.
    const auto* at = reinterpret_cast<const uint8_t*>(
        xcb_sync_list_system_counters_counters_iterator(list.get()).data);
    // The reply is 32 bytes plus length units of four bytes; the reads below are checked against
    // this end.
    const auto* end = reinterpret_cast<const uint8_t*>(list.get()) + 32 + 4 * list->length;
    for (uint32_t i = 0; i < list->counters_len && at + 14 <= end; ++i) {
        uint32_t counter = 0;
        uint16_t length = 0;
        // Copied bytewise, which makes no demand on the alignment of the entry.
        std::memcpy(&counter, at, 4);
        std::memcpy(&length, at + 12, 2);
        if (at + 14 + length > end)
            break;
        if (length == 8 && std::memcmp(at + 14, "IDLETIME", 8) == 0)
            counter_ = counter;
        // Rounds the entry up to four bytes: IDLETIME takes 14 + 8 = 22 bytes, and (22 + 3) & ~3
        // moves on by 24.
        at += (14 + length + 3) & ~size_t(3);
    }
    if (counter_ == XCB_NONE)
        return false;
    // The server assigns an extension's first event number at run time, so the type has to be
    // computed before listening.
    notifyType_ = quint8(ext->first_event + XCB_SYNC_ALARM_NOTIFY);
    listener_ = x_->listen(notifyType_, [this](const xcb_generic_event_t* event) {
        const auto* notify = reinterpret_cast<const xcb_sync_alarm_notify_event_t*>(event);
        if (notify->alarm != alarm_ || alarm_ == XCB_NONE)
            return false;
        // Answered in a later turn, never inside the X event dispatch.
        if (reached_)
            QMetaObject::invokeMethod(
                &context_,
                [this, alarm = alarm_] {
                    // The alarm may have been dropped between the event and this turn, so both the
                    // id and the callback are checked again.
                    if (alarm == alarm_ && reached_)
                        reached_();
                },
                Qt::QueuedConnection);
        return true;
    });
    return true;
}

void X11IdleTime::dropAlarm() {
    if (alarm_ != XCB_NONE)
        xcb_sync_destroy_alarm(x_->connection(), alarm_);
    alarm_ = XCB_NONE;
}

// Sets or replaces the single watch. Zero or negative seconds, or an empty callback, stop it and
// still return true; false means that idle time cannot be watched here. Fractions of a millisecond
// round up, so 0.0004 seconds waits for 1 ms and not for 0.
bool X11IdleTime::watch(double seconds, std::function<void()> reached) {
    if (!x_ || (!probed_ && !setUp()) || counter_ == XCB_NONE)
        return false;
    reached_ = std::move(reached);
    xcb_connection_t* c = x_->connection();
    if (seconds <= 0 || !reached_) {
        reached_ = {};
        dropAlarm();
        xcb_flush(c);
        return true;
    }
    // A transition alarm with no delta stays armed after it fires: the counter has to
    // fall below the value (input) and rise past it again before the next event.
    const qint64 ms = qint64(std::ceil(seconds * 1000.0));
    const xcb_sync_int64_t value = syncValue(ms);
    const xcb_sync_int64_t delta = syncValue(0);
    const uint32_t mask = XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                          XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS;
    // Values must follow the order of the mask bits, lowest first. The six bits need eight
    // entries, because the value and the delta each take a high and a low half. The final 1 turns
    // on the alarm's events.
    const uint32_t values[] = {counter_,
                               XCB_SYNC_VALUETYPE_ABSOLUTE,
                               uint32_t(value.hi),
                               value.lo,
                               XCB_SYNC_TESTTYPE_POSITIVE_TRANSITION,
                               uint32_t(delta.hi),
                               delta.lo,
                               1};
    // An existing alarm is changed in place, keeping its id, so repeated calls do not pile up
    // alarms on the server.
    if (alarm_ == XCB_NONE) {
        alarm_ = xcb_generate_id(c);
        xcb_sync_create_alarm(c, alarm_, mask, values);
    }
    else
        xcb_sync_change_alarm(c, alarm_, mask, values);
    xcb_flush(c);
    return true;
}

} // namespace brelwick

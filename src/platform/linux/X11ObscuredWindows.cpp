/*
 * Turns raw X events about a set of windows into notices for one handler, and can ask for the
 * stacking order or change it. Listeners set up in the constructor run inside the shared
 * connection's dispatch and pass through tell(), which lets a notice out only for a window that
 * watch() has added, or for a stacking change. Stacking notices come between watchStacking(true)
 * and watchStacking(false). coveredByOthers() relies on none of this and queries the server
 * afresh, while raise() and restore() just send requests.
 */
#include "platform/linux/X11ObscuredWindows.h"

#include "platform/linux/X11Connection.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace brelwick {
namespace {

// xcb replies are malloc'd and belong to the caller. A failed request gives null, for which
// unique_ptr calls no deleter.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

// X gives the outer corner but the size without the border: a window 100 wide with a border of 2
// takes up 104 pixels.
QRect rectOf(const xcb_get_geometry_reply_t& g) {
    return QRect(g.x, g.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width);
}

} // namespace

X11ObscuredWindows::X11ObscuredWindows() : x_(X11Connection::get()) {
    if (!x_)
        return;
    using Kind = Notice::Kind;
    listen(XCB_VISIBILITY_NOTIFY, [this](const xcb_generic_event_t* event) {
        const auto* e = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        // Partly obscured counts as covered too.
        if (e->state != XCB_VISIBILITY_UNOBSCURED)
            tell({Kind::covered, e->window, {}});
    });
    listen(XCB_UNMAP_NOTIFY, [this](const xcb_generic_event_t* event) {
        const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
        // While the root is watched, the server sends a second copy of this event with the root as
        // its event window. Taking only the window's own copy gives one notice for each unmapping.
        if (e->event == e->window)
            tell({Kind::unmapped, e->window, {}});
    });
    listen(XCB_CONFIGURE_NOTIFY, [this](const xcb_generic_event_t* event) {
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        // The rectangle passed on is relative to the window's parent and leaves out the border,
        // unlike rectOf().
        if (e->event == e->window)
            tell({Kind::configured, e->window, QRect(e->x, e->y, e->width, e->height)});
        else if (rootMask_ && e->event == x_->root() && !watched_.contains(e->window))
            tell({Kind::stacking, e->window, {}});
    });
    listen(XCB_MAP_NOTIFY, [this](const xcb_generic_event_t* event) {
        const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // A window can appear on top without being restacked, so mapping counts as a stacking
        // change. Events still queued after watchStacking(false) stop at the rootMask_ test.
        if (rootMask_ && e->event == x_->root() && !watched_.contains(e->window))
            tell({Kind::stacking, e->window, {}});
    });
    // The server says nothing else when it breaks a grab: the focus "moves" from the grab
    // window back to the focus window, in ungrab mode, and both hear of it.
    for (const quint8 type : {quint8(XCB_FOCUS_IN), quint8(XCB_FOCUS_OUT)})
        listen(type, [this](const xcb_generic_event_t* event) {
            // Focus-out events have the same layout, so one cast serves both types.
            const auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (e->mode == XCB_NOTIFY_MODE_UNGRAB)
                tell({Kind::ungrabbed, e->event, {}});
        });
    listen(XCB_DESTROY_NOTIFY, [this](const xcb_generic_event_t* event) {
        // The server may give the id to another window later, which must not pass for a watched
        // one.
        watched_.remove(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
    });
}

X11ObscuredWindows::~X11ObscuredWindows() {
    // The listeners capture this and have to go before it does. Their ids mean something only to
    // the connection that issued them.
    if (x_ && X11Connection::get() == x_)
        for (const int id : std::as_const(listeners_))
            x_->unlisten(id);
}

void X11ObscuredWindows::listen(quint8 type, std::function<void(const xcb_generic_event_t*)> f) {
    // Qt needs every one of these events too.
    listeners_ << x_->listen(type, [f = std::move(f)](const xcb_generic_event_t* event) {
        f(event);
        return false;
    });
}

void X11ObscuredWindows::tell(const Notice& notice) {
    // A stacking notice names somebody else's window, so the watched set cannot vouch for it.
    if (handler_ && (notice.kind == Notice::Kind::stacking || watched_.contains(notice.window)))
        handler_(notice);
}

void X11ObscuredWindows::watchStacking(bool on) {
    // rootMask_ is also the on/off state. Turning on twice would otherwise save the widened mask
    // as the original, and turning off could no longer undo it.
    if (!x_ || on == rootMask_.has_value())
        return;
    xcb_connection_t* c = x_->connection();
    const xcb_window_t root = x_->root();
    if (on) {
        const auto attributes =
            owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
        // rootMask_ is still empty here, so a later call tries again.
        if (!attributes)
            return;
        rootMask_ = attributes->your_event_mask;
        const quint32 mask = *rootMask_ | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    } else {
        // Every window on the desktop would wake us while unlocked otherwise.
        const quint32 mask = *std::exchange(rootMask_, std::nullopt);
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
}

void X11ObscuredWindows::watch(quint64 windowId) {
    if (!x_ || !windowId)
        return;
    xcb_connection_t* c = x_->connection();
    // The event mask is per client: add to Qt's own selection rather than replace it.
    const auto w = xcb_window_t(windowId);
    const auto attributes =
        owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    if (!attributes)
        return;
    // Visibility feeds the covered notice, structure the unmapped and configured ones and the
    // removal on destruction, focus the ungrabbed one.
    const quint32 mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE |
                         XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
    if (mask != attributes->your_event_mask) {
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    watched_.insert(windowId);
}

// Walks up the root's children and tests each foreign window against those of ours already passed.
// With ours A, foreign B and ours C from bottom to top, B counts if it overlaps A, but not if it
// overlaps only C. Windows of ours that are not direct children of the root are not found.
bool X11ObscuredWindows::coveredByOthers(const QList<quint64>& ours) const {
    if (!x_ || ours.isEmpty())
        return false;
    xcb_connection_t* c = x_->connection();
    const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, x_->root()), nullptr));
    if (!tree)
        return false;
    // Children come bottom to top. Only what lies above the lowest of ours can cover one.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int lowest = -1;
    for (int i = 0; i < count && lowest < 0; ++i)
        if (ours.contains(children[i]))
            lowest = i;
    if (lowest < 0)
        return false;
    std::vector<xcb_window_t> above;
    for (int i = lowest + 1; i < count; ++i)
        above.push_back(children[i]);
    // One round trip for all of them: ask everything first, then read the answers.
    std::vector<xcb_get_window_attributes_cookie_t> mapCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (xcb_window_t w : above) {
        mapCookies.push_back(xcb_get_window_attributes(c, w));
        geometryCookies.push_back(xcb_get_geometry(c, w));
    }
    std::vector<QRect> ourRects; // ours met so far, going up: these can be covered
    std::vector<bool> viewable(above.size()), isOurs(above.size());
    std::vector<QRect> rects(above.size());
    for (std::size_t i = 0; i < above.size(); ++i) {
        // Every reply is collected before anything is decided, so the early return below leaves
        // none waiting in xcb's queue. A window destroyed since the tree was read has no replies
        // and ends up not viewable.
        const auto a = owned(xcb_get_window_attributes_reply(c, mapCookies[i], nullptr));
        const auto g = owned(xcb_get_geometry_reply(c, geometryCookies[i], nullptr));
        viewable[i] = a && a->map_state == XCB_MAP_STATE_VIEWABLE && g;
        rects[i] = g ? rectOf(*g) : QRect();
        isOurs[i] = ours.contains(above[i]);
    }
    {
        // The lowest of ours is not in above, so its rectangle is fetched separately.
        const auto g =
            owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, children[lowest]), nullptr));
        if (g)
            ourRects.push_back(rectOf(*g));
    }
    for (std::size_t i = 0; i < above.size(); ++i) {
        if (!viewable[i])
            continue;
        if (isOurs[i]) {
            ourRects.push_back(rects[i]);
            continue;
        }
        // One shared pixel is enough, but touching is not: a window over columns 0 to 99 is not
        // covered by one starting at 100.
        for (const QRect& r : ourRects)
            if (r.intersects(rects[i]))
                return true;
    }
    return false;
}

void X11ObscuredWindows::raise(const QList<quint64>& bottomToTop) {
    if (!x_ || bottomToTop.isEmpty())
        return;
    xcb_connection_t* c = x_->connection();
    const quint32 top = XCB_STACK_MODE_ABOVE;
    // Without a sibling, this mode means the top of the whole stack. For A, B, C, A goes to the
    // top, then B directly over A and C over B.
    xcb_configure_window(c, xcb_window_t(bottomToTop.first()), XCB_CONFIG_WINDOW_STACK_MODE, &top);
    // Each next one straight above the one before: one order, never a fight among ours.
    for (qsizetype i = 1; i < bottomToTop.size(); ++i) {
        // Values must follow the order of the mask bits, in which the sibling comes before the
        // stack mode.
        const quint32 values[] = {quint32(bottomToTop[i - 1]), XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, xcb_window_t(bottomToTop[i]),
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(c);
}

void X11ObscuredWindows::restore(quint64 windowId, const QRect& geometry) {
    if (!x_ || !windowId)
        return;
    xcb_connection_t* c = x_->connection();
    const auto w = xcb_window_t(windowId);
    // A negative position survives the cast, as the server reads the low 16 bits as signed: -10
    // arrives as -10.
    const quint32 values[] = {quint32(geometry.x()), quint32(geometry.y()),
                              quint32(geometry.width()), quint32(geometry.height())};
    xcb_configure_window(c, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // Mapped after the configure request, the window reappears already in place. For a window that
    // is still mapped this does nothing.
    xcb_map_window(c, w);
    xcb_flush(c);
}

} // namespace brelwick

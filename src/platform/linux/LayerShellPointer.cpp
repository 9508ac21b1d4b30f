#include "platform/linux/LayerShellPointer.h"

#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandFrames.h"

#include "wayland/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wayland/xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace brelwick {

namespace {

Q_LOGGING_CATEGORY(lcCorner, "brelwick.corner")

// Proxies bound here at no higher version than their listeners are written for.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kShellVersion = 3;
// From version 3 on the output's position ends with wl_output.done, which the connection
// keeps to itself; up to 2 it ends with the xdg output's own done.
constexpr uint32_t kXdgOutputVersion = 2;
constexpr char kNamespace[] = "brelwick-hot-corner";

// A point next to area, one pixel diagonally towards the middle of screen: where the
// pointer is after leaving the corner, and in no corner itself.
QPoint besideCorner(const QRect& area, const QRect& screen) {
    const QPoint middle = screen.center();
    return {area.center().x() <= middle.x() ? area.right() + 1 : area.left() - 1,
            area.center().y() <= middle.y() ? area.bottom() + 1 : area.top() - 1};
}

// The point x, y of a surface covering area, in the screens' coordinates.
QPoint pointIn(const QRect& area, double x, double y) {
    return {std::clamp(area.left() + int(std::floor(x)), area.left(), area.right()),
            std::clamp(area.top() + int(std::floor(y)), area.top(), area.bottom())};
}

} // namespace

struct LayerShellPointer::Corner {
    LayerShellPointer* owner = nullptr;
    Output* output = nullptr;
    QRect area;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_buffer* buffer = nullptr;

    ~Corner() {
        if (layer)
            zwlr_layer_surface_v1_destroy(layer);
        if (surface)
            wl_surface_destroy(surface);
        if (buffer)
            wl_buffer_destroy(buffer);
    }
};

struct LayerShellPointer::Output {
    LayerShellPointer* owner = nullptr;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    QPoint position;
    QSize size;
    // Empty until the compositor has said where the output is.
    QRect rect;
    std::unique_ptr<Corner> corner;

    ~Output() {
        corner.reset();
        if (xdg)
            zxdg_output_v1_destroy(xdg);
    }
};

struct LayerShellPointer::SeatPointer {
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
};

struct LayerShellPointer::Listeners {
    static void position(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        static_cast<Output*>(data)->position = {x, y};
    }
    static void size(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        static_cast<Output*>(data)->size = {width, height};
    }
    static void done(void* data, zxdg_output_v1*) {
        auto* output = static_cast<Output*>(data);
        output->owner->outputDone(*output);
    }
    static void name(void*, zxdg_output_v1*, const char*) {}
    static void description(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener xdgOutput{&position, &size, &done, &name,
                                                       &description};

    static void configure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width,
                          uint32_t height) {
        auto* corner = static_cast<Corner*>(data);
        corner->owner->configured(*corner, serial, width, height);
    }
    static void closed(void* data, zwlr_layer_surface_v1*) {
        // The compositor took the surface away, as with its output: shown again when the
        // corner is next asked for.
        auto* corner = static_cast<Corner*>(data);
        corner->owner->dropCorner(*corner->output);
    }
    static constexpr zwlr_layer_surface_v1_listener layer{&configure, &closed};

    static void enter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x,
                      wl_fixed_t y) {
        static_cast<LayerShellPointer*>(data)->entered(surface, wl_fixed_to_double(x),
                                                       wl_fixed_to_double(y));
    }
    static void leave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
        auto* self = static_cast<LayerShellPointer*>(data);
        // A surface already destroyed comes as null.
        if (self->entered_ && (!surface || surface == self->entered_->surface))
            self->left();
    }
    static void motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        static_cast<LayerShellPointer*>(data)->movedTo(wl_fixed_to_double(x),
                                                       wl_fixed_to_double(y));
    }
    static void button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, uint32_t) {}
    static void axisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
    // Events past the seat's version (5) are never sent.
    static constexpr wl_pointer_listener pointer{&enter,        &leave, &motion,     &button,
                                                 &axis,         &frame, &axisSource, &axisStop,
                                                 &axisDiscrete, nullptr};
};

bool LayerShellPointer::offeredBy(const WaylandConnection& connection) {
    return connection.alive() && connection.global(zwlr_layer_shell_v1_interface.name) &&
           connection.global(zxdg_output_manager_v1_interface.name) &&
           connection.global(wl_compositor_interface.name) &&
           connection.global(wl_shm_interface.name);
}

LayerShellPointer::LayerShellPointer(WaylandConnection& connection, QObject* parent)
    : QObject(parent), connection_(&connection) {
    compositor_ = connection.bind<wl_compositor>(&wl_compositor_interface, kCompositorVersion);
    shm_ = connection.bind<wl_shm>(&wl_shm_interface, 1);
    shell_ = connection.bind<zwlr_layer_shell_v1>(&zwlr_layer_shell_v1_interface, kShellVersion);
    outputs_ = connection.bind<zxdg_output_manager_v1>(&zxdg_output_manager_v1_interface,
                                                       kXdgOutputVersion);
    if (!compositor_ || !shm_ || !shell_ || !outputs_) {
        lost_ = true;
        return;
    }
    for (const WaylandConnection::Output& o : connection.outputs())
        addOutput(o.output);
    for (const WaylandConnection::Seat& s : connection.seats())
        followSeat(s.seat, s.capabilities);
    connect(&connection, &WaylandConnection::outputAdded, this, &LayerShellPointer::addOutput);
    connect(&connection, &WaylandConnection::outputRemoved, this, &LayerShellPointer::removeOutput);
    connect(&connection, &WaylandConnection::seatCapabilitiesChanged, this,
            &LayerShellPointer::followSeat);
    connect(&connection, &WaylandConnection::globalRemoved, this,
            [this](uint32_t, const QByteArray& interface) {
                if (interface == wl_seat_interface.name)
                    dropGoneSeats();
            });
    connect(&connection, &WaylandConnection::lost, this, &LayerShellPointer::connectionLost);
    // The outputs' places, so that the first check has screens to find corners on. A
    // compositor slow to answer tells them later, as it would a new output.
    connection.roundtrip(250);
}

LayerShellPointer::~LayerShellPointer() {
    entered_ = nullptr;
    if (!connection_) {
        // The display went first: its proxies cannot even be freed any more.
        for (const auto& o : outputList_) {
            (void)o->corner.release();
            o->xdg = nullptr;
        }
        return;
    }
    outputList_.clear();
    for (const SeatPointer& p : pointers_) {
        if (wl_pointer_get_version(p.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(p.pointer);
        else
            wl_pointer_destroy(p.pointer);
    }
    if (shell_) {
        if (zwlr_layer_shell_v1_get_version(shell_) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(shell_);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell_));
    }
    if (outputs_)
        zxdg_output_manager_v1_destroy(outputs_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    connection_->flush();
}

QPoint LayerShellPointer::position() const {
    if (lost_)
        return {};
    if (entered_)
        return inside_;
    const QList<QRect> all = screens();
    if (outside_)
        for (const QRect& r : all)
            if (r.contains(*outside_))
                return *outside_;
    return all.isEmpty() ? QPoint() : all.first().center();
}

QList<QRect> LayerShellPointer::screens() const {
    QList<QRect> result;
    if (lost_)
        return result;
    for (const auto& o : outputList_)
        if (!o->rect.isEmpty())
            result << o->rect;
    return result;
}

bool LayerShellPointer::watch(std::function<void()> moved) {
    // Gone with the compositor: as the null pointer, a wait that never ends.
    if (!lost_)
        waiting_ = std::move(moved);
    return true;
}

bool LayerShellPointer::watchCorners(const QList<QRect>& areas, std::function<void()> reached) {
    if (lost_)
        return true;
    areas_ = areas;
    for (const auto& o : outputList_) {
        QRect wanted;
        for (const QRect& a : areas)
            if (!o->rect.isEmpty() && o->rect.contains(a.center())) {
                wanted = a;
                break;
            }
        if (o->corner && o->corner->area == wanted)
            continue;
        dropCorner(*o);
        if (!wanted.isEmpty())
            showCorner(*o, wanted);
    }
    // With no corners left, a change of the screens still concerns a caller that waits.
    waiting_ = std::move(reached);
    return true;
}

QList<QRect> LayerShellPointer::shownCorners() const {
    QList<QRect> result;
    for (const auto& o : outputList_)
        if (o->corner && o->corner->buffer)
            result << o->corner->area;
    return result;
}

void LayerShellPointer::addOutput(wl_output* output) {
    auto o = std::make_unique<Output>();
    o->owner = this;
    o->output = output;
    o->xdg = zxdg_output_manager_v1_get_xdg_output(outputs_, output);
    zxdg_output_v1_add_listener(o->xdg, &Listeners::xdgOutput, o.get());
    outputList_.push_back(std::move(o));
}

void LayerShellPointer::removeOutput(wl_output* output) {
    const auto it = std::find_if(outputList_.begin(), outputList_.end(),
                                 [output](const auto& o) { return o->output == output; });
    if (it == outputList_.end())
        return;
    const bool shown = !(*it)->rect.isEmpty();
    if (entered_ && entered_->output == it->get()) {
        entered_ = nullptr;
        outside_.reset();
    }
    outputList_.erase(it);
    if (shown)
        changed();
}

void LayerShellPointer::outputDone(Output& output) {
    const QRect rect(output.position, output.size);
    if (rect == output.rect)
        return;
    output.rect = rect;
    changed();
}

void LayerShellPointer::followSeat(wl_seat* seat, uint32_t capabilities) {
    const auto it = std::find_if(pointers_.begin(), pointers_.end(),
                                 [seat](const SeatPointer& p) { return p.seat == seat; });
    const bool has = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (has && it == pointers_.end()) {
        wl_pointer* pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &Listeners::pointer, this);
        pointers_.push_back({seat, pointer});
    } else if (!has && it != pointers_.end()) {
        if (wl_pointer_get_version(it->pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(it->pointer);
        else
            wl_pointer_destroy(it->pointer);
        pointers_.erase(it);
        // The device went with the pointer over the corner: it is there no longer.
        if (entered_)
            left();
    }
}

void LayerShellPointer::dropGoneSeats() {
    std::vector<wl_seat*> gone;
    const auto& seats = connection_->seats();
    for (const SeatPointer& p : pointers_)
        if (std::none_of(seats.begin(), seats.end(),
                         [&p](const WaylandConnection::Seat& s) { return s.seat == p.seat; }))
            gone.push_back(p.seat);
    for (wl_seat* seat : gone)
        followSeat(seat, 0);
}

void LayerShellPointer::showCorner(Output& output, const QRect& area) {
    auto corner = std::make_unique<Corner>();
    corner->owner = this;
    corner->output = &output;
    corner->area = area;
    corner->surface = wl_compositor_create_surface(compositor_);
    // Above full-screen windows too, as the corner is on the other desktops.
    corner->layer = zwlr_layer_shell_v1_get_layer_surface(
        shell_, corner->surface, output.output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
    zwlr_layer_surface_v1_add_listener(corner->layer, &Listeners::layer, corner.get());
    // Kept to the output's nearest edges, so that it stays in the corner as the output
    // changes size before we hear of it.
    const QRect& r = output.rect;
    const int fromLeft = area.left() - r.left();
    const int fromRight = r.right() - area.right();
    const int fromTop = area.top() - r.top();
    const int fromBottom = r.bottom() - area.bottom();
    uint32_t anchor = 0;
    int margins[4] = {0, 0, 0, 0}; // top, right, bottom, left
    if (fromLeft <= fromRight) {
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
        margins[3] = fromLeft;
    } else {
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
        margins[1] = fromRight;
    }
    if (fromTop <= fromBottom) {
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
        margins[0] = fromTop;
    } else {
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
        margins[2] = fromBottom;
    }
    zwlr_layer_surface_v1_set_size(corner->layer, uint32_t(area.width()), uint32_t(area.height()));
    zwlr_layer_surface_v1_set_anchor(corner->layer, anchor);
    zwlr_layer_surface_v1_set_margin(corner->layer, margins[0], margins[1], margins[2], margins[3]);
    // The screen's very corner, whatever panels keep space for themselves there.
    zwlr_layer_surface_v1_set_exclusive_zone(corner->layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        corner->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The pointer is felt over the corner's square and nowhere else.
    wl_region* region = wl_compositor_create_region(compositor_);
    wl_region_add(region, 0, 0, area.width(), area.height());
    wl_surface_set_input_region(corner->surface, region);
    wl_region_destroy(region);
    // Nothing to show until the compositor has configured it.
    wl_surface_commit(corner->surface);
    output.corner = std::move(corner);
}

void LayerShellPointer::configured(Corner& corner, uint32_t serial, uint32_t width,
                                   uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(corner.layer, serial);
    if (!corner.buffer) {
        const int w = width ? int(width) : corner.area.width();
        const int h = height ? int(height) : corner.area.height();
        // Zeroed ARGB pixels: fully transparent.
        corner.buffer = shmBuffer(shm_, {w, h}, WL_SHM_FORMAT_ARGB8888);
        if (!corner.buffer) {
            qCWarning(lcCorner, "no memory for a corner's buffer");
            return;
        }
        wl_surface_attach(corner.surface, corner.buffer, 0, 0);
        wl_surface_damage(corner.surface, 0, 0, w, h);
    }
    wl_surface_commit(corner.surface);
}

void LayerShellPointer::dropCorner(Output& output) {
    if (!output.corner)
        return;
    if (entered_ == output.corner.get()) {
        // Taken from under the pointer: it is next to where the corner was.
        outside_ = besideCorner(entered_->area, output.rect);
        entered_ = nullptr;
    }
    output.corner.reset();
}

LayerShellPointer::Corner* LayerShellPointer::cornerOf(wl_surface* surface) const {
    if (!surface)
        return nullptr;
    for (const auto& o : outputList_)
        if (o->corner && o->corner->surface == surface)
            return o->corner.get();
    return nullptr;
}

void LayerShellPointer::entered(wl_surface* surface, double x, double y) {
    Corner* corner = cornerOf(surface);
    if (!corner)
        return;
    entered_ = corner;
    inside_ = pointIn(corner->area, x, y);
    changed();
}

void LayerShellPointer::movedTo(double x, double y) {
    if (!entered_)
        return;
    const QPoint at = pointIn(entered_->area, x, y);
    if (at == inside_)
        return;
    inside_ = at;
    changed();
}

void LayerShellPointer::left() {
    outside_ = besideCorner(entered_->area, entered_->output->rect);
    entered_ = nullptr;
    changed();
}

void LayerShellPointer::connectionLost() {
    // The proxies are dead but still ours to free; the screens are gone with them.
    entered_ = nullptr;
    lost_ = true;
    changed();
}

void LayerShellPointer::changed() {
    if (!waiting_)
        return;
    // Answered in a later turn, never inside the Wayland dispatch.
    QMetaObject::invokeMethod(
        this,
        [this, waiting = std::exchange(waiting_, {})] {
            if (waiting)
                waiting();
        },
        Qt::QueuedConnection);
}

} // namespace brelwick

#pragma once

#include "platform/Pointer.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct wl_compositor;
struct wl_output;
struct wl_pointer;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;

namespace brelwick {

class WaylandConnection;

/// The pointer as a Wayland compositor with the layer shell lets a client see it: only
/// over its own surfaces. Each watched corner gets a small transparent surface of its own
/// on its output, above everything; the pointer entering it is the corner reached, leaving
/// it the corner left. Elsewhere the pointer is at a point in no corner, next to the last
/// one it left. The screens are the outputs in the compositor's layout.
class LayerShellPointer final : public QObject, public Pointer {
    Q_OBJECT
public:
    /// Whether the compositor offers what this needs: the layer shell, output positions
    /// and shared-memory buffers.
    static bool offeredBy(const WaylandConnection& connection);

    explicit LayerShellPointer(WaylandConnection& connection, QObject* parent = nullptr);
    ~LayerShellPointer() override;

    QPoint position() const override;
    QList<QRect> screens() const override;
    bool watch(std::function<void()> moved) override;
    bool watchCorners(const QList<QRect>& areas, std::function<void()> reached) override;

    /// The corner surfaces the compositor has shown, in the screens' coordinates.
    QList<QRect> shownCorners() const;

private:
    struct Output;
    struct Corner;
    struct SeatPointer;
    struct Listeners;
    friend struct Listeners;

    void addOutput(wl_output* output);
    void removeOutput(wl_output* output);
    void outputDone(Output& output);
    void followSeat(wl_seat* seat, uint32_t capabilities);
    void dropGoneSeats();
    void showCorner(Output& output, const QRect& area);
    void dropCorner(Output& output);
    void configured(Corner& corner, uint32_t serial, uint32_t width, uint32_t height);
    void entered(wl_surface* surface, double x, double y);
    void movedTo(double x, double y);
    void left();
    void connectionLost();
    void changed();
    Corner* cornerOf(wl_surface* surface) const;

    QPointer<WaylandConnection> connection_;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* shell_ = nullptr;
    zxdg_output_manager_v1* outputs_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputList_;
    std::vector<SeatPointer> pointers_;
    QList<QRect> areas_;
    // The corner the pointer is over, and where in it (screens' coordinates).
    Corner* entered_ = nullptr;
    QPoint inside_;
    // Where the pointer went when it last left a corner; none before it ever entered one.
    std::optional<QPoint> outside_;
    bool lost_ = false;
    std::function<void()> waiting_;
};

} // namespace brelwick

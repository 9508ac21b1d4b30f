#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_output;
struct wl_registry;
struct wl_seat;
class QSocketNotifier;

// The proxies travel in signals; what they point to is libwayland's own.
Q_DECLARE_OPAQUE_POINTER(wl_output*)
Q_DECLARE_METATYPE(wl_output*)
Q_DECLARE_OPAQUE_POINTER(wl_seat*)
Q_DECLARE_METATYPE(wl_seat*)

namespace brelwick {

/// A Wayland connection of our own, beside Qt's (Qt may not even run on Wayland: under
/// XWayland it is an X client), shared by every Wayland service. It keeps the compositor's
/// globals, binds the seats and outputs, and dispatches from the Qt event loop. When the
/// compositor goes away it says so once; the services then behave as their null ones.
class WaylandConnection final : public QObject {
    Q_OBJECT
public:
    struct Global {
        uint32_t name = 0;
        QByteArray interface;
        uint32_t version = 0;
    };
    struct Seat {
        uint32_t name = 0;
        wl_seat* seat = nullptr;
        uint32_t capabilities = 0;
    };
    struct Output {
        uint32_t name = 0;
        wl_output* output = nullptr;
        QByteArray connector; // wl_output.name, from version 4
    };
    /// Seats and outputs are bound at no higher version than these, so that listeners
    /// written for them see no event they do not know.
    static constexpr uint32_t kSeatVersion = 5;
    static constexpr uint32_t kOutputVersion = 4;

    /// The process's one connection, made on the first call; null when no compositor
    /// answers at WAYLAND_DISPLAY, or without a QGuiApplication.
    static WaylandConnection* get();
    /// A connection to display (WAYLAND_DISPLAY when empty), for tests; null when no
    /// compositor answers within timeoutMs.
    static WaylandConnection* connect(const QByteArray& display, int timeoutMs = 1000,
                                      QObject* parent = nullptr);
    ~WaylandConnection() override;

    wl_display* display() const { return display_; }
    /// False once the compositor has gone: every proxy is dead, requests go nowhere.
    bool alive() const { return alive_; }

    const std::vector<Global>& globals() const { return globals_; }
    /// The first global of interface, or null.
    const Global* global(const char* interface) const;
    /// Binds the first global of interface's name at the highest version both sides know,
    /// capped at maxVersion; null when the compositor does not offer it.
    void* bind(const wl_interface* interface, uint32_t maxVersion);
    template <typename T> T* bind(const wl_interface* interface, uint32_t maxVersion) {
        return static_cast<T*>(bind(interface, maxVersion));
    }
    /// Binds global as interface; null when its name is not interface's.
    void* bind(const Global& global, const wl_interface* interface, uint32_t maxVersion);

    const std::vector<Seat>& seats() const { return seats_; }
    /// The first seat, or null: most compositors have exactly one.
    wl_seat* seat() const { return seats_.empty() ? nullptr : seats_.front().seat; }
    const std::vector<Output>& outputs() const { return outputs_; }

    /// Sends what is queued and waits up to timeoutMs for the compositor to answer all of
    /// it, dispatching meanwhile. False when it did not, or has gone.
    bool roundtrip(int timeoutMs = 1000);
    /// Sends queued requests now; the connection also does before the event loop sleeps.
    void flush();

signals:
    void globalAdded(const brelwick::WaylandConnection::Global& global);
    void globalRemoved(uint32_t name, const QByteArray& interface);
    void outputAdded(wl_output* output);
    /// Before the proxy is destroyed.
    void outputRemoved(wl_output* output);
    void seatCapabilitiesChanged(wl_seat* seat, uint32_t capabilities);
    /// The compositor went away or broke the connection; emitted once.
    void lost();

private:
    struct Listeners;
    friend struct Listeners;

    explicit WaylandConnection(wl_display* display, QObject* parent);
    bool start(int timeoutMs);
    void readable();
    void dispatchPending();
    void fail();
    void addGlobal(uint32_t name, const char* interface, uint32_t version);
    void removeGlobal(uint32_t name);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    bool alive_ = true;
    std::vector<Global> globals_;
    std::vector<Seat> seats_;
    std::vector<Output> outputs_;
};

} // namespace brelwick

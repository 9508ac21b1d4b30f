#pragma once

#include <QString>
#include <functional>
#include <utility>

class QScreen;
class QWidget;

namespace brelwick {

/// Where the compositor, not the stacking of windows, keeps the lock above everything
/// (Wayland): the cover puts surfaces of its own over every output and shows on each the
/// pixels of the lock window hosted there, which Qt itself never shows; keys and clicks on
/// them reach that window. Where windows are stacked and grab input themselves (X11) there
/// is no cover: kind none.
class LockCover {
public:
    enum class Kind {
        none,
        /// The compositor's own session lock: it stays locked even if we die.
        sessionLock,
        /// An overlay above every layer, and no other client gets input.
        overlayWithInhibitor,
        /// An overlay above every layer, and the desktop's own shortcuts held back.
        overlayWithShortcutsInhibit,
        /// A full-screen window on each output, the desktop's own shortcuts held back: the
        /// compositor may still show its own overlays above it.
        fullScreen,
    };

    virtual ~LockCover() = default;
    virtual Kind kind() const = 0;
    /// The protocols the kind relies on, or why there is none, for the log and the lock pane.
    virtual QString detail() const = 0;

    /// Covers every output, outputs that appear later included, blank until a window is
    /// hosted there. False, said in the log, when the compositor refused (another lock
    /// holds the session).
    virtual bool begin() = 0;
    /// Shows window, a top-level widget that Qt does not show, on screen's output from now
    /// on; its repaints follow.
    virtual void host(QWidget* window, QScreen* screen) = 0;
    virtual void unhost(QWidget* window) = 0;
    /// Uncovers every output and lets input go.
    virtual void end() = 0;
    /// Every output shows its first frame and keys typed now reach the hosted windows.
    virtual bool inputReady() const = 0;

    std::function<void(bool ready)> inputReadyChanged;
    /// The compositor ended the cover on its own (it went away, or another lock took over).
    std::function<void()> lost;
};

class NullLockCover final : public LockCover {
public:
    /// why: where a compositor offers no cover at all, what it lacks; empty on X11.
    explicit NullLockCover(QString why = {}) : why_(std::move(why)) {}
    Kind kind() const override { return Kind::none; }
    QString detail() const override { return why_; }
    bool begin() override { return false; }
    void host(QWidget*, QScreen*) override {}
    void unhost(QWidget*) override {}
    void end() override {}
    bool inputReady() const override { return false; }

private:
    QString why_;
};

} // namespace brelwick

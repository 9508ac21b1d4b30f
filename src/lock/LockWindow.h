#pragma once

#include <QWidget>

class QScreen;

namespace brelwick {

/// The borderless window that covers one screen above everything else.
class LockWindow final : public QWidget {
    Q_OBJECT
public:
    /// overlay: override-redirect and on top; below: a managed window under all others,
    /// so the lock screen can be worked on without locking the developer out.
    enum class Stacking { overlay, below };
    /// The display-capture shield's level; kept as a value, X has no levels of its own.
    static constexpr int kShieldingLevel = 2147483628;
    /// The level during a fingerprint request: the windows stop pushing themselves up.
    static constexpr int kTouchIDLevel = 7;

    LockWindow(QScreen* screen, Stacking stacking);

    QScreen* lockScreen() const { return screen_; }
    Stacking stacking() const { return stacking_; }

    /// Fills the window with view, which it then owns.
    void setContent(QWidget* view);
    QWidget* content() const { return content_; }

    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }
    /// Raising is wanted: overlay stacking at the shielding level.
    bool keepsOnTop() const { return stacking_ == Stacking::overlay && level_ >= kShieldingLevel; }

    /// Shows the window and, when it keeps on top, puts it above every other window.
    void orderFrontRegardless();
    /// As orderFrontRegardless, and gives it the keyboard focus.
    void makeKeyAndOrderFront();
    bool isKeyWindow() const { return isActiveWindow(); }

private:
    QScreen* screen_;
    Stacking stacking_;
    QWidget* content_ = nullptr;
    int level_ = kShieldingLevel;
};

} // namespace brelwick

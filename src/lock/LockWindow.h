#pragma once

#include "platform/WindowFill.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

class QImage;

namespace brelwick {

/// The borderless window that covers one screen above everything else.
class LockWindow final : public QWidget {
    Q_OBJECT
public:
    /// overAll: override-redirect and kept above every other client's window (the
    /// shielding level); never: a managed window under all others, so the lock screen can
    /// be worked on without locking the developer out. Our own fingerprint panel lives
    /// inside the window, so a pending fingerprint request changes nothing here.
    enum class Raise { overAll, never };

    LockWindow(QScreen* screen, Raise raise);

    QScreen* lockScreen() const { return screen_.data(); }
    Raise raisePolicy() const { return raise_; }
    bool keepsOnTop() const { return raise_ == Raise::overAll; }

    /// Fills the window with view, which it then owns.
    void setContent(QWidget* view);
    QWidget* content() const { return content_; }
    /// Fills the window with picture alone, in the window server's pixels: painted by
    /// the server itself when it can, so that no copy of the picture and no drawing buffer
    /// stays here; else by a view of the picture, as setContent. uploaded, when given, is
    /// the same picture already in the server.
    void showPicture(const QImage& picture, WindowFill& fill,
                     const WindowFill::Uploaded* uploaded = nullptr);

    /// Leaves the window to the server, filled with colour (a 1 x 1 picture), until
    /// paintAgain(), whatever view it holds meanwhile. False when the server cannot fill it:
    /// then the window paints itself as before.
    bool holdPaint(const QImage& colour, WindowFill& fill);
    void paintAgain() {
        setUpdatesEnabled(true);
        repaint();
    }

    /// Where the window belongs, in the window server's pixels.
    QRect nativeGeometry() const;

    /// Shows the window and, when it keeps on top, puts it above every other window.
    void showOnTop();
    /// As showOnTop, and gives it the keyboard focus.
    void showAndFocus();
    bool isKeyWindow() const { return isActiveWindow(); }

private:
    /// Gone once its monitor is unplugged, until the windows are made again.
    QPointer<QScreen> screen_;
    Raise raise_;
    QWidget* content_ = nullptr;
};

} // namespace brelwick

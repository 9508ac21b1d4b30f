#include "lock/LockWindow.h"

#include "lock/WallpaperView.h"
#include "platform/WindowFill.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace brelwick {
namespace {

Qt::WindowFlags flagsFor(LockWindow::Raise raise) {
    if (raise == LockWindow::Raise::never)
        return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint;
    return Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
           Qt::WindowStaysOnTopHint;
}

} // namespace

LockWindow::LockWindow(QScreen* screen, Raise raise)
    : QWidget(nullptr, flagsFor(raise)), screen_(screen), raise_(raise) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(WallpaperView::kBlank));
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
}

void LockWindow::setContent(QWidget* view) {
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = view;
    if (!view)
        return;
    layout()->addWidget(view);
    view->show();
}

void LockWindow::showPicture(const QImage& picture, WindowFill& fill,
                             const WindowFill::Uploaded* uploaded) {
    // The server does not stretch: only a picture of the window's pixel size, or a colour.
    // Qt must then never paint the window, or its background would hide the picture.
    const bool fits = picture.size() == nativeGeometry().size() || picture.size() == QSize(1, 1);
    if (!content_ && fits && isVisible()) {
        setUpdatesEnabled(false);
        if ((uploaded && fill.fill(winId(), *uploaded)) || fill.fill(winId(), picture))
            return;
        setUpdatesEnabled(true);
    }
    if (auto* view = qobject_cast<WallpaperView*>(content_))
        view->setImage(picture);
    else
        setContent(new WallpaperView(picture));
}

bool LockWindow::holdPaint(const QImage& colour, WindowFill& fill) {
    if (!isVisible())
        return false;
    setUpdatesEnabled(false);
    if (fill.fill(winId(), colour))
        return true;
    setUpdatesEnabled(true);
    return false;
}

QRect LockWindow::nativeGeometry() const {
    if (!screen_)
        return {};
    // Qt keeps a screen's origin in native pixels and scales only its size.
    const QRect g = screen_->geometry();
    return QRect(g.topLeft(), (QSizeF(g.size()) * screen_->devicePixelRatio()).toSize());
}

void LockWindow::showOnTop() {
    if (!isVisible())
        show();
    if (keepsOnTop())
        raise();
}

void LockWindow::showAndFocus() {
    showOnTop();
    // A window the compositor's cover shows for us has no surface of Qt's to activate.
    if (testAttribute(Qt::WA_DontShowOnScreen))
        QApplication::setActiveWindow(this);
    else
        activateWindow();
}

} // namespace brelwick

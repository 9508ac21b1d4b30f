/*
 * Draws the tray eye on demand and drives its steady pictures, animation, tooltip and menu. Every
 * change of picture goes through setFrame, which builds a QIcon around an EyeEngine; the engine
 * renders pixels only when a size is asked for. Icon, tooltip and the wish to be visible are kept
 * in fields, so they can be set before attachTray creates the tray icon and are applied then.
 * While the frame timer runs, setSteady does nothing, so a caller repeats it after the animation
 * to settle the picture.
 */
#include "agent/StatusIcon.h"

#include "agent/KeyTextMenu.h"
#include "drawing/EyeMark.h"

#include <QCursor>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace brelwick {

namespace {

// With no word from the panel: light strokes for the dark panels most desktops have,
// a dark rim for the light ones.
const QColor kUnknownPanelEye(0xf4, 0xf4, 0xf4);
const QColor kUnknownPanelRim(0x1c, 0x1c, 0x1e);

// A known panel colour needs a single drawing. Without one, the eye is drawn in the rim colour
// shifted to the eight neighbouring positions, then once in the light colour at the centre, which
// leaves a dark outline.
QImage eyeImage(int pixels, double t, const std::optional<QColor>& panelText) {
    if (panelText)
        return EyeMark::iconImage(pixels, t, *panelText);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The rim scales with the picture but stays at least one pixel wide: 16 pixels give 1.0, 64
    // give about 3.6.
    const double w = std::max(1.0, pixels / 18.0);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy)
                EyeMark::drawIcon(painter, QRectF(dx * w, dy * w, pixels, pixels), t,
                                  kUnknownPanelRim);
    EyeMark::drawIcon(painter, QRectF(0, 0, pixels, pixels), t, kUnknownPanelEye);
    painter.end();
    return image;
}

// Drawn on demand at whatever size the tray asks for. The status notifier host reads
// the name and the list of sizes from here.
class EyeEngine final : public QIconEngine {
public:
    EyeEngine(double t, std::optional<QColor> panelText, QString name)
        : t_(t), panelText_(std::move(panelText)), name_(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const int side = std::min(rect.width(), rect.height());
        // The image is rendered in device pixels and then tagged with the ratio, so it stays
        // sharp: a side of 22 at ratio 2 renders 44 pixels and still covers 22 units.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = eyeImage(qRound(side * dpr), t_, panelText_);
        image.setDevicePixelRatio(dpr);
        painter->drawImage(QRectF(rect.x() + (rect.width() - side) / 2.0,
                                  rect.y() + (rect.height() - side) / 2.0, side, side),
                           image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        const int side = std::min(size.width(), size.height());
        // An empty size yields a null pixmap, before any painter is opened on an empty image.
        if (side <= 0)
            return {};
        QImage image = eyeImage(qRound(side * scale), t_, panelText_);
        image.setDevicePixelRatio(scale);
        return QPixmap::fromImage(std::move(image));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The eye is square, so a request of 32 by 24 is answered with 24 by 24.
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : StatusIcon::kSizes)
            sizes << QSize(side, side);
        return sizes;
    }
    QString iconName() override { return name_; }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("brelwick-eye"); }
    QIconEngine* clone() const override { return new EyeEngine(*this); }

private:
    double t_;
    std::optional<QColor> panelText_;
    QString name_;
};

} // namespace

const std::vector<int> StatusIcon::kSizes{16, 22, 24, 32, 48, 64};
const QString StatusIcon::kOpenName = QStringLiteral(BRELWICK_APP_ID "-symbolic");
const QString StatusIcon::kClosedName = QStringLiteral(BRELWICK_APP_ID "-closed-symbolic");

// Openness per frame: the eye opens, holds, blinks and opens again. Each list ends on its steady
// value, 1.0 or 0.0, so the animation stops on the picture that setSteady would show.
const std::vector<double> StatusIcon::kOpening{0.2, 0.45, 0.7, 0.9, 1.0, 1.0, 0.35, 0.1, 0.5, 1.0};
const std::vector<double> StatusIcon::kClosing{0.8, 0.55, 0.3, 0.1, 0.0};

StatusIcon::StatusIcon(std::function<void(QMenu&)> fillMenu, QObject* parent)
    : QObject(parent), fillMenu_(std::move(fillMenu)), menu_(new KeyTextMenu),
      animTimer_(new QTimer(this)) {
    // The tray and the status notifier host both open this menu; it is filled when it opens,
    // so titles and checks are those of that moment.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // clear() leaves the submenus of the last showing behind.
        for (QMenu* sub : menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            sub->deleteLater();
        menu_->clear();
        if (fillMenu_)
            fillMenu_(*menu_);
    });
    // This already asks animating(), so the timer has to exist by now; the initialiser list
    // creates it.
    setSteady(0.0);
    animTimer_->setInterval(kFrameMs);
    connect(animTimer_, &QTimer::timeout, this, [this] {
        // The stop comes one tick after the last frame, so that frame also gets its full 45 ms.
        // Ten opening frames therefore keep animating() true for eleven ticks, about 495 ms.
        if (frame_ >= frames_.size()) {
            animTimer_->stop();
            return;
        }
        setFrame(frames_[frame_++]);
    });
}

StatusIcon::~StatusIcon() {
    // The menu was made without a parent, so nothing else deletes it; the timer and the tray icon
    // are children of this object.
    delete menu_;
}

QIcon StatusIcon::iconImage(double t, const std::optional<QColor>& panelText) {
    // Frames in between have no name, or a panel that draws names would not animate.
    const QString name = t == 0.0 ? kClosedName : t == 1.0 ? kOpenName : QString();
    return QIcon(new EyeEngine(t, panelText, name));
}

void StatusIcon::attachTray() {
    if (tray_)
        return;
    tray_ = new QSystemTrayIcon(icon_, this);
    tray_->setToolTip(toolTip_);
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            Q_EMIT clicked();
    });
    // A show() that came before the tray existed takes effect here.
    if (shown_)
        tray_->show();
}

void StatusIcon::show() {
    shown_ = true;
    if (tray_)
        tray_->show();
}

void StatusIcon::setFrame(double t) {
    shownT_ = t;
    // -1 is no openness, so the next setSteady redraws whatever value it is given.
    steadyShown_ = -1;
    icon_ = iconImage(t, panelText_);
    if (tray_)
        tray_->setIcon(icon_);
}

void StatusIcon::setSteady(double t) {
    if (animating() || steadyShown_ == t)
        return;
    setFrame(t);
    // Recorded after setFrame, which has just reset it; the other way round, each call would
    // redraw.
    steadyShown_ = t;
}

void StatusIcon::setToolTip(const QString& text) {
    if (toolTip_ == text)
        return;
    toolTip_ = text;
    if (tray_)
        tray_->setToolTip(text);
}

void StatusIcon::setPanelText(const std::optional<QColor>& colour) {
    if (panelText_ == colour)
        return;
    panelText_ = colour;
    // A running animation draws its next frames in the new colour.
    if (animating())
        return;
    // setFrame forgets the steady value, so it is put back: the same picture is still showing,
    // only in another colour.
    const double steady = steadyShown_;
    setFrame(shownT_);
    steadyShown_ = steady;
}

void StatusIcon::animateIcon(bool opening) {
    // The restarted timer shows the first frame after one interval, not at once.
    animTimer_->stop();
    frames_ = opening ? kOpening : kClosing;
    frame_ = 0;
    animTimer_->start();
}

bool StatusIcon::animating() const {
    return animTimer_->isActive();
}

void StatusIcon::showMenu() {
    // Opening the menu emits aboutToShow, which refills it; popup returns without waiting for a
    // choice.
    menu_->popup(QCursor::pos());
}

} // namespace brelwick

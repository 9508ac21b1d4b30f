#include "agent/StatusIcon.h"

#include "agent/EyeMark.h"
#include "agent/KeyTextMenu.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace brelwick {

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
    setSteady(0.0);
    animTimer_->setInterval(kFrameMs);
    connect(animTimer_, &QTimer::timeout, this, [this] {
        if (frame_ >= frames_.size()) {
            animTimer_->stop();
            return;
        }
        setFrame(frames_[frame_++]);
    });
}

StatusIcon::~StatusIcon() {
    delete menu_;
}

QIcon StatusIcon::iconImage(double t) {
    const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (qreal dpr : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(EyeMark::iconImage(kSize, t, color, dpr)));
    return icon;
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
    steadyShown_ = -1;
    icon_ = iconImage(t);
    if (tray_)
        tray_->setIcon(icon_);
}

void StatusIcon::setSteady(double t) {
    if (animating() || steadyShown_ == t)
        return;
    setFrame(t);
    steadyShown_ = t;
}

void StatusIcon::setToolTip(const QString& text) {
    if (toolTip_ == text)
        return;
    toolTip_ = text;
    if (tray_)
        tray_->setToolTip(text);
}

void StatusIcon::animateIcon(bool opening) {
    animTimer_->stop();
    frames_ = opening ? kOpening : kClosing;
    frame_ = 0;
    animTimer_->start();
}

bool StatusIcon::animating() const {
    return animTimer_->isActive();
}

void StatusIcon::showMenu() {
    menu_->popup(QCursor::pos());
}

} // namespace brelwick

/*
 * Draws a rounded box and keeps a child field aligned with it. Both take their place from boxRect,
 * so each step of the shake animation, arriving through setTranslationX, moves the field and
 * repaints the box together.
 */
#include "lock/PasswordPill.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <iterator>

namespace brelwick {

PasswordPill::PasswordPill(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth + 2 * kShakeRoom, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PasswordPill::setField(QWidget* field) {
    field_ = field;
    if (!field_)
        return;
    field_->setParent(this);
    placeField();
    field_->show();
}

void PasswordPill::setTranslationX(qreal x) {
    translationX_ = x;
    placeField();
    update();
}

void PasswordPill::shake() {
    ++shakeCount_;
    // The pointer is a QPointer, so it is null again once a finished animation has deleted itself.
    if (shake_) {
        shake_->stop();
        shake_->deleteLater();
    }
    auto* animation = new QPropertyAnimation(this, "translationX", this);
    animation->setDuration(kShakeMs);
    const auto count = std::size(kShakeValues);
    // Eight values make seven equal steps of about 57 ms. The extremes of ±12 match kShakeRoom:
    // the box's left edge stays within 0 to 24, and 24 + 180 is the full width of 204.
    for (std::size_t i = 0; i < count; ++i)
        animation->setKeyValueAt(qreal(i) / qreal(count - 1), kShakeValues[i]);
    shake_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QRectF PasswordPill::boxRect() const {
    return QRectF(kShakeRoom + translationX_, 0, kWidth, kHeight);
}

void PasswordPill::placeField() {
    if (!field_)
        return;
    const int h = std::min(field_->sizeHint().height(), kHeight);
    const QRectF box = boxRect();
    field_->setGeometry(int(box.x()) + kInset, (kHeight - h) / 2, kWidth - 2 * kInset, h);
}

void PasswordPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(boxRect(), 15, 15);
    painter.fillPath(path, QColor::fromRgbF(1, 1, 1, 0.22f));
}

void PasswordPill::resizeEvent(QResizeEvent*) {
    placeField();
}

} // namespace brelwick

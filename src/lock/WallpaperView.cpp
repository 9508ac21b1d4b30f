/*
 * Paints one picture stretched over the whole widget, or a flat blank colour while there is none,
 * and reports a left-button release inside the widget as clicked().
 */
#include "lock/WallpaperView.h"

#include <QMouseEvent>
#include <QPainter>

namespace brelwick {

WallpaperView::WallpaperView(QImage image, QWidget* parent)
    : QWidget(parent), image_(std::move(image)) {
    // paintEvent fills the area itself, so Qt can skip erasing the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WallpaperView::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void WallpaperView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(event->rect(), QColor::fromRgb(kBlank));
        return;
    }
    // Both axes stretched independently, as the picture was already cropped to the screen.
    painter.drawImage(QRectF(rect()), image_);
}

void WallpaperView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace brelwick

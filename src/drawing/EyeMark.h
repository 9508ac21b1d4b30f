#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace brelwick::EyeMark {

/// Draws the eye in its ring into r at openness t (0 closed .. 1 open with the
/// full pupil). Linux has no template images, so the caller names the colour.
void drawIcon(QPainter& painter, const QRectF& r, double t, const QColor& color);

/// size x size points at devicePixelRatio, transparent around the mark.
QImage iconImage(int size, double t, const QColor& color, qreal devicePixelRatio = 1.0);

/// The program's own icon (launcher, window title bars): the open eye, white on a
/// dark disc, so that it reads on light and dark backgrounds alike.
void drawAppIcon(QPainter& painter, const QRectF& r);
QImage appIconImage(int size);

} // namespace brelwick::EyeMark

#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace brelwick::FingerprintSymbol {

/// The icon theme's fingerprint in color, else one drawn here; sharp at 1x to 3x.
QIcon icon(const QColor& color, int side);
/// Our own fingerprint: a few open ridges, stroked in color into r.
void draw(QPainter& painter, const QRectF& r, const QColor& color);

} // namespace brelwick::FingerprintSymbol

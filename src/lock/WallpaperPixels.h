#pragma once

#include <QRgb>

namespace brelwick::pixels {

// Colour controls with brightness b = -0.06 and saturation s = 1.1, contrast 1:
//   c' = clamp(L + s (c - L) + b),  L = 0.2125 r + 0.7154 g + 0.0721 b
// that is c' = 1.1 c - 0.1 L - 0.06, on 8-bit components in 16.16 fixed point.

/// Adjusts n pixels in place; they come out opaque.
void adjustRow(QRgb* row, int n);
/// The same for one pixel.
QRgb adjust(QRgb pixel);

} // namespace brelwick::pixels

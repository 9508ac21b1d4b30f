#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace brelwick::SymbolIcon {

/// The icon theme's picture for the symbol, else our own drawing of it.
QIcon themed(const QString& symbol);
/// Our own drawing of the symbol at size x size pixels in color (transparent elsewhere).
QPixmap drawn(const QString& symbol, int size, const QColor& color);

} // namespace brelwick::SymbolIcon

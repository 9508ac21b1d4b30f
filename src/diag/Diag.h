#pragma once

#include <QString>

namespace brelwick::Diag {

/// $XDG_STATE_HOME/brelwick
QString dir();
/// dir() + "/brelwick.log"
QString fileURL();

/// Appends "yyyy-MM-dd HH:mm:ss  text\n"; never fails, never throws.
void log(const QString& text);
/// The last n non-empty lines joined by line feeds, or "(기록 없음)" when unreadable.
QString recent(int n);

} // namespace brelwick::Diag

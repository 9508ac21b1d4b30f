#pragma once

#include <QByteArray>
#include <QString>

namespace brelwick {

/// Replaces path with bytes in one step: a temporary file in the same folder,
/// created with `mode` (never wider, not even for a moment), flushed, then
/// renamed over the old file. On failure the old file is untouched and
/// *error (when given) says which step failed and why.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode,
                         QString* error = nullptr);

} // namespace brelwick

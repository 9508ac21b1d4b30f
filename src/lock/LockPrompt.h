#pragma once

#include <QString>
#include <QStringList>

namespace brelwick::LockPrompt {

/// The password request in the first language of languages, judged by its first two
/// characters ("ko", "ja", anything else English; no language counts as English).
QString forLanguages(const QStringList& languages);
/// The request for the user's preferred languages, read afresh at every call.
QString prompt();

} // namespace brelwick::LockPrompt

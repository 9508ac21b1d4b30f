/*
 * Picks the password request by the first preferred language alone: "ko-KR" is cut to "ko" and
 * gives Korean, while "fr" followed by "ko" gives the English text.
 */
#include "lock/LockPrompt.h"

#include "lock/LockTexts.h"

#include <QLocale>

namespace brelwick::LockPrompt {

QString forLanguages(const QStringList& languages) {
    const QString first = languages.isEmpty() ? QStringLiteral("en") : languages.first();
    const QStringView code = QStringView(first).left(2);
    if (code == u"ko")
        return LockTexts::promptKorean;
    if (code == u"ja")
        return LockTexts::promptJapanese;
    return LockTexts::promptOther;
}

QString prompt() {
    return forLanguages(QLocale::system().uiLanguages());
}

} // namespace brelwick::LockPrompt

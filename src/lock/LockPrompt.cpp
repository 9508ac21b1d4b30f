#include "lock/LockPrompt.h"

#include <QLocale>

namespace brelwick::LockPrompt {

QString forLanguages(const QStringList& languages) {
    const QString first = languages.isEmpty() ? QStringLiteral("en") : languages.first();
    const QStringView code = QStringView(first).left(2);
    if (code == u"ko")
        return QStringLiteral("암호 입력");
    if (code == u"ja")
        return QStringLiteral("パスワードを入力");
    return QStringLiteral("Enter Password");
}

QString prompt() {
    return forLanguages(QLocale::system().uiLanguages());
}

} // namespace brelwick::LockPrompt

#include "app/AppIdentity.h"

#include "drawing/EyeMark.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

namespace brelwick::AppIdentity {

void applyWindowIdentity() {
    // Drawn rather than looked up in the icon theme: a build that is not installed
    // shows the same icon.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(EyeMark::appIconImage(size)));
    QApplication::setWindowIcon(icon);
    QApplication::setDesktopFileName(QStringLiteral(BRELWICK_APP_ID));
}

bool loadQtTranslations(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

} // namespace brelwick::AppIdentity

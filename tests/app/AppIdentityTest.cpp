// The program's desktop identity as Qt hands it to the desktop, under a Korean session
// (LANG=ko_KR.UTF-8, LANGUAGE=ko, set by the test's environment).
#include "app/AppIdentity.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace brelwick;

namespace {

QString buttonText(QMessageBox::StandardButton which) {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Save);
    return box.button(which)->text();
}

} // namespace

TEST(AppIdentity, StandardButtonsSpeakTheSessionsLanguageOnceQtsTranslationsAreLoaded) {
    ASSERT_EQ(QLocale().language(), QLocale::Korean);
    EXPECT_EQ(buttonText(QMessageBox::Ok), QStringLiteral("OK")); // Qt's own, untranslated
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(AppIdentity::loadQtTranslations(app));
    EXPECT_EQ(buttonText(QMessageBox::Ok), QStringLiteral("확인"));
    EXPECT_EQ(buttonText(QMessageBox::Cancel), QStringLiteral("취소"));
    EXPECT_EQ(buttonText(QMessageBox::Save), QStringLiteral("저장"));
}

TEST(AppIdentity, WindowsGetTheEyeAtEverySizeAndTheLaunchersName) {
    AppIdentity::applyWindowIdentity();
    const QIcon icon = QApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 32, 48, 64, 128})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    // The open eye: a white pupil in the middle of the dark disc.
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    EXPECT_GT(qGray(image.pixel(32, 32)), 240);
    EXPECT_LT(qGray(image.pixel(32, 16)), 100);
    EXPECT_EQ(QApplication::desktopFileName(), QStringLiteral("com.tarvenox.brelwick"));
}

/*
 * Shows alerts as Qt message boxes, either blocking the caller until dismissed or attached to a
 * window while the caller goes on.
 */
#include "platform/linux/QtAlerts.h"

#include <QMessageBox>

namespace brelwick {

namespace {

void fill(QMessageBox& box, const QString& message, const QString& informative) {
    box.setWindowTitle(QStringLiteral("brelwick"));
    // The default format guesses, and would render text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Ok);
}

} // namespace

void QtAlerts::runModal(const QString& message, const QString& informative) {
    QMessageBox box;
    fill(box, message, informative);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void QtAlerts::beginSheet(QWidget* window, const QString& message, const QString& informative) {
    if (!window) {
        runModal(message, informative);
        return;
    }
    auto* box = new QMessageBox(window);
    fill(*box, message, informative);
    // Nobody keeps the pointer, so the box must delete itself when closed, not wait for its parent
    // window's end.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() makes it window-modal and returns at once.
    box->open();
}

} // namespace brelwick

#include "platform/linux/QtAlerts.h"

#include <QMessageBox>

namespace brelwick {

void QtAlerts::runModal(const QString& message, const QString& informative) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("brelwick"));
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace brelwick

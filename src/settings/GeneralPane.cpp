#include "settings/GeneralPane.h"

#include "agent/EyeMark.h"
#include "settings/LoginItem.h"
#include "settings/PaneHeader.h"
#include "settings/SettingsTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brelwick {

namespace T = SettingsTexts;

namespace {

QLabel* secondary(const QString& text, QWidget* parent, qreal scale = 1.0) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    if (scale != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
    }
    return label;
}

QWidget* identity(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);

    auto* icon = new QLabel(row);
    icon->setFixedSize(56, 56);
    const qreal dpr = row->devicePixelRatioF();
    QIcon appIcon = QApplication::windowIcon();
    QPixmap picture =
        appIcon.isNull() ? QPixmap::fromImage(EyeMark::iconImage(56, dpr, QColor(0x1c, 0x1c, 0x1e)))
                         : appIcon.pixmap(QSize(56, 56), dpr);
    icon->setPixmap(picture);
    icon->setScaledContents(true);
    layout->addWidget(icon, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* name = new QLabel(T::appTitle, row);
    QFont title = name->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    name->setFont(title);
    lines->addWidget(name);
    lines->addWidget(secondary(T::tagline, row));
    lines->addWidget(
        secondary(T::versionPrefix + QCoreApplication::applicationVersion(), row, 0.85));
    layout->addLayout(lines);
    layout->addStretch(1);
    return row;
}

} // namespace

GeneralPane::GeneralPane(const GeneralPaneContext& context, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(identity(this));

    column->addWidget(new PaneHeader(T::generalHeader, QStringLiteral("gearshape.fill"),
                                     QColor(0x8e, 0x8e, 0x93), this));
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(new QLabel(T::loginLaunch, this));
    loginRow->addStretch(1);
    loginSwitch_ = new QCheckBox(this);
    loginSwitch_->setAccessibleName(T::loginLaunch);
    loginRow->addWidget(loginSwitch_);
    column->addLayout(loginRow);
    if (context.loginItems) {
        login_ = new LoginItem(*context.loginItems, this);
        loginSwitch_->setChecked(login_->on());
        // Each follows the other; the item turns the switch back when the session refuses.
        connect(loginSwitch_, &QCheckBox::toggled, login_, &LoginItem::setOn);
        connect(login_, &LoginItem::onChanged, loginSwitch_, &QCheckBox::setChecked);
    } else {
        loginSwitch_->setEnabled(false);
    }

    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("website"));
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                      .arg(context.website.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                           (T::websitePrefix + context.website.host()).toHtmlEscaped()));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this, [open = context.openWebsite] {
        if (open)
            open();
    });
    column->addWidget(link);

    auto* reportRow = new QHBoxLayout;
    reportRow->addWidget(new QLabel(T::reportLabel, this));
    reportRow->addStretch(1);
    auto* report = new QPushButton(T::reportButton, this);
    report->setObjectName(QStringLiteral("report"));
    connect(report, &QPushButton::clicked, this, [send = context.reportProblem] {
        if (send)
            send();
    });
    reportRow->addWidget(report);
    column->addLayout(reportRow);

    QLabel* note = secondary(T::reportNote, this, 0.85);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
}

} // namespace brelwick

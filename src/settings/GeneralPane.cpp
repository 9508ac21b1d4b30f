/*
 * Builds the general settings tab: the application's identity, the launch-at-login switch, the
 * website link and the report button. Everything happens in the constructor, and later activity
 * runs through the signal connections it makes. The context supplies the login items and the two
 * callbacks, and the pane still builds when these are absent.
 */
#include "settings/GeneralPane.h"

#include "drawing/EyeMark.h"
#include "settings/LoginItem.h"
#include "settings/PaneForm.h"
#include "settings/PaneHeader.h"
#include "settings/SettingsTexts.h"
#include "settings/ToggleSwitch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brelwick {

namespace T = SettingsTexts;

namespace {

QLabel* caption(const QString& text) {
    QLabel* label = PaneForm::secondaryLabel(text);
    QFont font = label->font();
    // Scaled from the label's own font, so it follows the user's font size: 10 points become 8.5.
    // This needs a font sized in points, since pointSizeF is -1 for one sized in pixels.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QWidget* identity() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);

    auto* icon = new QLabel(row);
    icon->setFixedSize(56, 56);
    // QIcon may return a pixmap smaller than requested; the label then stretches it to 56.
    icon->setScaledContents(true);
    // Passed on so that the icon is sharp on dense screens: a ratio of 2 asks for 112 pixels
    // across.
    const qreal dpr = row->devicePixelRatioF();
    const QIcon appIcon = QApplication::windowIcon();
    icon->setPixmap(appIcon.isNull() ? QPixmap::fromImage(EyeMark::iconImage(
                                           56, 1.0, QColor(0x1c, 0x1c, 0x1e), dpr))
                                     : appIcon.pixmap(QSize(56, 56), dpr));
    layout->addWidget(icon, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* name = new QLabel(T::appTitle, row);
    QFont title = name->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    name->setFont(title);
    lines->addWidget(name);
    lines->addWidget(PaneForm::secondaryLabel(T::tagline));
    lines->addWidget(caption(T::versionPrefix + QCoreApplication::applicationVersion()));
    // Attaching the nested layout also makes row the parent of the labels added to it.
    layout->addLayout(lines, 1);
    return row;
}

} // namespace

GeneralPane::GeneralPane(const GeneralPaneContext& context, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* form = new PaneForm(this);
    column->addWidget(form);

    form->beginSection();
    form->addRow(identity());

    form->beginSection(new PaneHeader(T::generalHeader, QStringLiteral("gearshape.fill"),
                                      QColor(0x8e, 0x8e, 0x93)));
    loginSwitch_ = new ToggleSwitch;
    form->addRow(T::loginLaunch, loginSwitch_);
    // Without login items the switch stays visible but disabled.
    if (context.loginItems) {
        login_ = new LoginItem(*context.loginItems, this);
        // Set before the connections below, so the initial state is not passed on as a choice.
        loginSwitch_->setChecked(login_->on());
        // The switch tells the item what the user chose; the item turns the switch back
        // when the session refused.
        connect(loginSwitch_, &ToggleSwitch::clicked, login_, &LoginItem::setOn);
        connect(login_, &LoginItem::onChanged, loginSwitch_, &ToggleSwitch::setChecked);
    } else {
        loginSwitch_->setEnabled(false);
    }

    form->beginSection();
    // The address is URL-encoded and then HTML-escaped, so an & cannot break the markup. Both
    // values go into one arg call, because a second call would take the %2 of an encoded "%2F" for
    // a placeholder.
    auto* link = new QLabel;
    link->setObjectName(QStringLiteral("website"));
    // Rich text folds runs of spaces; the two after the word stay two.
    link->setText(QStringLiteral("<a href=\"%1\"><span style=\"white-space:pre\">%2</span></a>")
                      .arg(context.website.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                           (T::websitePrefix + context.website.host()).toHtmlEscaped()));
    // This replaces the label's default flags; the keyboard flag lets the link be reached without
    // a mouse.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The callback is copied into the handler, since context is a reference that need not outlive
    // the constructor.
    connect(link, &QLabel::linkActivated, this, [open = context.openWebsite] {
        if (open)
            open();
    });
    form->addRow(link);
    auto* report = new QPushButton(T::reportButton);
    report->setObjectName(QStringLiteral("report"));
    connect(report, &QPushButton::clicked, this, [send = context.reportProblem] {
        if (send)
            send();
    });
    form->addRow(T::reportLabel, report);
    QLabel* note = caption(T::reportNote);
    note->setWordWrap(true);
    form->addRow(note);
}

} // namespace brelwick

/*
 * Builds a modal dialog for each call, runs it to its end and hands back both typed texts, or
 * nothing when it was rejected. It judges nothing itself: length and equality are left to the
 * caller.
 */
#include "settings/PasswordEntryDialog.h"

#include "settings/SettingsTexts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brelwick {

namespace {

QLineEdit* secretField(const QString& placeholder, QWidget* parent) {
    // Password echo also keeps the text off the clipboard and out of drags.
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setFixedSize(240, 24);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    // Comes after setEchoMode(), which sets this attribute too; input methods are needed to
    // compose text such as Hangul.
    field->setAttribute(Qt::WA_InputMethodEnabled, true);
    return field;
}

} // namespace

std::optional<PasswordEntry::Answer> PasswordEntryDialog::ask(bool initial) {
    // Lives on the stack, so the widgets it owns go with it when the call returns.
    QDialog dialog;
    dialog.setWindowTitle(SettingsTexts::windowTitle);
    dialog.setModal(true);
    // Labels and buttons made without a parent get the dialog as parent through this layout.
    auto* column = new QVBoxLayout(&dialog);

    auto* message =
        new QLabel(initial ? SettingsTexts::passwordInitial : SettingsTexts::passwordChange);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    column->addWidget(message);
    auto* info = new QLabel(SettingsTexts::passwordInfo);
    info->setWordWrap(true);
    column->addWidget(info);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(8);
    QLineEdit* first = secretField(SettingsTexts::passwordPlaceholder, &dialog);
    QLineEdit* second = secretField(SettingsTexts::passwordAgainPlaceholder, &dialog);
    first->setObjectName(QStringLiteral("password"));
    second->setObjectName(QStringLiteral("again"));
    fields->addWidget(first);
    fields->addWidget(second);
    column->addLayout(fields);

    auto* buttons = new QDialogButtonBox;
    // The role decides which signal a button raises and where the platform's button order places
    // it.
    QPushButton* save = buttons->addButton(SettingsTexts::saveButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(SettingsTexts::cancelButton, QDialogButtonBox::RejectRole);
    save->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);

    // Focus is set before exec(), so typing starts in the first field.
    first->setFocus();
    dialog.raise();
    dialog.activateWindow();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    std::optional<Answer> answer;
    // The texts have to be taken before the fields are cleared below. A field left empty gives an
    // empty string, while a cancelled dialog gives no answer at all.
    if (accepted)
        answer = Answer{first->text(), second->text()};
    // Runs after a cancel as well, so the fields are emptied on both ways out.
    first->clear();
    second->clear();
    return answer;
}

} // namespace brelwick

/*
 * Builds the dialog that holds an unsent report and carries out its copy and save buttons. The
 * constructor keeps the draft's body and the target path, and both actions work from that kept
 * string, with the text view serving for display. Each action writes its outcome into the one
 * status label, so the latest message replaces the one before.
 */
#include "agent/ReportWindow.h"

#include "agent/AgentTexts.h"
#include "platform/AtomicFile.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brelwick {

namespace T = AgentTexts;

namespace {

// Wrapping keeps a long path from widening the window, and mouse selection lets the user copy an
// address or path out of it.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ReportWindow::ReportWindow(const MailDraft& draft, const QString& logPath, const QString& savePath,
                           QWidget* parent)
    : QDialog(parent), body_(draft.body), savePath_(savePath) {
    setWindowTitle(T::reportWindowTitle);

    auto* headline = new QLabel(T::reportNoMailProgram, this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);

    text_ = new QPlainTextEdit(draft.body, this);
    text_->setReadOnly(true);
    // Report lines keep their own breaks; a long one scrolls sideways.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);

    status_ = wrappedLabel(QString(), this);
    copyButton_ = new QPushButton(T::reportCopyButton, this);
    saveButton_ = new QPushButton(T::reportSaveButton, this);
    auto* close = new QPushButton(T::reportCloseButton, this);
    connect(copyButton_, &QPushButton::clicked, this, &ReportWindow::copy);
    connect(saveButton_, &QPushButton::clicked, this, &ReportWindow::save);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copyButton_);
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline);
    layout->addWidget(wrappedLabel(T::reportSendTo(draft.to, draft.subject), this));
    // Stretch 1 gives the text view the extra height when the window grows.
    layout->addWidget(text_, 1);
    layout->addWidget(wrappedLabel(T::reportLogAt(QDir::toNativeSeparators(logPath)), this));
    layout->addWidget(status_);
    layout->addLayout(buttons);
    resize(640, 480);
}

QString ReportWindow::text() const {
    // Not the view's text: a document gives non-breaking spaces back as plain ones.
    return body_;
}

void ReportWindow::copy() {
    QGuiApplication::clipboard()->setText(text());
    status_->setText(T::reportCopied);
}

bool ReportWindow::save() {
    QString error;
    // The result is not looked at here: without the directory the write below fails, and its error
    // reaches the status label.
    QDir().mkpath(QFileInfo(savePath_).path());
    // Mode 0600 gives access to the owner alone, as the report carries recent log lines.
    const bool saved = writeFileAtomically(savePath_, text().toUtf8(), 0600, &error);
    status_->setText(saved ? T::reportSaved(QDir::toNativeSeparators(savePath_))
                           : T::reportNotSaved(error));
    return saved;
}

} // namespace brelwick

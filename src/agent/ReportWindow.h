#pragma once

#include "platform/MailCompose.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brelwick {

/// A problem report that no mail program could take, shown so that it is not lost: the
/// text, where the log is, and a way to copy it or keep it in a file beside the log.
class ReportWindow final : public QDialog {
    Q_OBJECT
public:
    /// savePath: where "저장하기" puts the text.
    ReportWindow(const MailDraft& draft, const QString& logPath, const QString& savePath,
                 QWidget* parent = nullptr);

    /// The report as a mail would have carried it.
    QString text() const;
    QString savePath() const { return savePath_; }

    /// Puts the text on the clipboard.
    void copy();
    /// Writes the text to savePath in one step, replacing whatever is there (a link
    /// included) without following it; what happened shows under the text.
    bool save();

    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QLabel* statusLabel() const { return status_; }

private:
    QString body_;
    QString savePath_;
    QPlainTextEdit* text_;
    QLabel* status_;
    QPushButton* copyButton_;
    QPushButton* saveButton_;
};

} // namespace brelwick

/*
 * Opens a mail draft by running xdg-email in the background, after asking xdg-mime whether any
 * program handles mailto links. The question is answered synchronously within a short limit, while
 * the mail command itself runs on and reports through signals. So compose() has two ways to fail:
 * false at once when the tools or the handler are absent, or the failed callback later.
 */
#include "platform/linux/XdgEmail.h"

#include <QProcess>
#include <QStandardPaths>

namespace brelwick {

namespace {

// How long asking the desktop for its mail program may hold the main thread.
constexpr int kQueryMs = 1000;

bool hasMailHandler(const QString& xdgMime) {
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/mailto")});
    // Also false when xdg-mime could not be started. After a kill, the brief second wait lets the
    // child end before query is destroyed.
    if (!query.waitForFinished(kQueryMs)) {
        query.kill();
        query.waitForFinished(100);
        return false;
    }
    // Success with empty output means that no handler is set, so both are checked.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

XdgEmail::XdgEmail(QObject* parent) : QObject(parent) {}

QStringList XdgEmail::arguments(const MailDraft& draft) {
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), draft.subject,
                     QStringLiteral("--body"), draft.body};
    if (!draft.attachment.isEmpty())
        args << QStringLiteral("--attach") << draft.attachment;
    // The recipient goes last, after the options and their values.
    args << draft.to;
    return args;
}

// True means just that a start was requested. When false is returned, failed is not called, so the
// caller has to act on the result itself.
bool XdgEmail::compose(const MailDraft& draft, std::function<void()> failed) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty() ||
        !hasMailHandler(QStandardPaths::findExecutable(QStringLiteral("xdg-mime"))))
        return false;
    // The mail program may keep xdg-email waiting until it closes: never wait for it here.
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments(draft));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Runs inside a signal of process, so the object is released with deleteLater() instead of
    // being deleted on the spot.
    auto report = [process, failed = std::move(failed)](bool ok) {
        process->deleteLater();
        if (!ok && failed)
            failed();
    };
    connect(process, &QProcess::finished, this, [report, process](int code) {
        report(process->exitStatus() == QProcess::NormalExit && code == 0);
    });
    // A process that fails to start emits no finished signal, so it is reported here. A crash does
    // emit finished, so other errors are passed over to keep failed from being called twice.
    connect(process, &QProcess::errorOccurred, this, [report](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            report(false);
    });
    process->start();
    return true;
}

} // namespace brelwick

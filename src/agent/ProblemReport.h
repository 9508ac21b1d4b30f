#pragma once

#include "platform/MailCompose.h"
#include "prefs/Shortcut.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace brelwick {

class AwakeState;
class Prefs;
class WebLinks;

/// What the report tells about this machine and its settings.
struct ReportFacts {
    QString version;
    /// The distribution's name and the kernel.
    QString system;
    /// The machine's product name and its processor architecture.
    QString model;
    QString architecture;
    int screens = 0;
    int idleMinutes = 0;
    bool awake = false;
    std::optional<Shortcut> lockKey;
    std::optional<Shortcut> awakeKey;
    int hotCorner = 0;
    int clickAction = 0;

    /// Read afresh from the running program, the system and the settings.
    static ReportFacts gather(const Prefs& prefs, const AwakeState& awake);
};

/// The four lines of device and settings information, without a final line feed.
QString deviceInfo(const ReportFacts& facts);
/// The whole mail body: the opening, the information and the recent log lines.
QString reportBody(const QString& deviceInfo, const QString& recentLog);
/// The mailto link with subject and body, the body cut at maxCharacters user-perceived
/// characters; every reserved character percent-encoded.
QUrl reportLink(const QString& address, const QString& subject, const QString& body,
                int maxCharacters = 1800);
/// The machine's product name as the firmware or device tree tells it, or "?".
QString machineModel();

/// Where a report made at `at` is saved by hand: a file beside the log.
QString reportFilePath(const QDateTime& at);

/// Logs the opening, then opens a draft to address in the mail program with the log
/// attached. Where no mail program can take it, noMailProgram gets the draft instead; a
/// composer that gives up later hands over to a mailto link in the default program.
void reportProblem(const ReportFacts& facts, const QString& address, MailCompose& mail,
                   WebLinks& links, const std::function<void(const MailDraft&)>& noMailProgram);

} // namespace brelwick

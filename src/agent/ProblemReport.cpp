#include "agent/ProblemReport.h"

#include "agent/AgentTexts.h"
#include "awake/AwakeState.h"
#include "diag/Diag.h"
#include "platform/MailCompose.h"
#include "platform/RegularFile.h"
#include "platform/WebLinks.h"
#include "prefs/Prefs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSysInfo>
#include <QTextBoundaryFinder>

namespace brelwick {

namespace T = AgentTexts;

namespace {

QString keyText(const std::optional<Shortcut>& key) {
    return key ? key->text() : T::reportNoKey;
}

/// The first n user-perceived characters of text.
QString firstCharacters(const QString& text, int n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < n && finder.toNextBoundary() >= 0)
        ++count;
    return count < n || finder.position() < 0 ? text : text.left(finder.position());
}

} // namespace

QString machineModel() {
    // x86 firmware names the product; ARM boards name themselves in the device tree.
    for (const char* path : {"/sys/class/dmi/id/product_name", "/proc/device-tree/model"}) {
        const RegularFile file = RegularFile::read(QString::fromLatin1(path), 4096);
        if (file.status != RegularFile::Status::Read)
            continue;
        QByteArray bytes = file.bytes;
        if (const int zero = bytes.indexOf('\0'); zero >= 0)
            bytes.truncate(zero);
        const QString name = QString::fromUtf8(bytes).simplified();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("?");
}

ReportFacts ReportFacts::gather(const Prefs& prefs, const AwakeState& awake) {
    ReportFacts f;
    f.version = QCoreApplication::applicationVersion();
    f.system =
        QSysInfo::prettyProductName() + QStringLiteral(", Linux ") + QSysInfo::kernelVersion();
    f.model = machineModel();
    f.architecture = QSysInfo::currentCpuArchitecture();
    f.screens = int(QGuiApplication::screens().size());
    f.idleMinutes = prefs.idleMinutes();
    f.awake = awake.active();
    f.lockKey = prefs.lockKey();
    f.awakeKey = prefs.awakeKey();
    f.hotCorner = prefs.hotCorner();
    f.clickAction = prefs.clickAction();
    return f;
}

QString deviceInfo(const ReportFacts& f) {
    return QStringLiteral("brelwick ") + (f.version.isEmpty() ? QStringLiteral("?") : f.version) +
           u'\n' + f.system + u'\n' + f.model + QStringLiteral(" (") + f.architecture +
           T::reportScreens.arg(f.screens) + T::reportIdle.arg(f.idleMinutes) +
           (f.awake ? T::reportOn : T::reportOff) + T::reportKeys + keyText(f.lockKey) +
           QStringLiteral(" / ") + keyText(f.awakeKey) +
           T::reportCorner.arg(f.hotCorner).arg(f.clickAction);
}

QString reportBody(const QString& info, const QString& recentLog) {
    return T::reportOpening + info + T::reportRecent + recentLog + u'\n';
}

QUrl reportLink(const QString& address, const QString& subject, const QString& body,
                int maxCharacters) {
    // Encoded by hand: a query class would leave '&', '=' and '+' of the body as they are.
    const QByteArray link = "mailto:" + QUrl::toPercentEncoding(address, "@") +
                            "?subject=" + QUrl::toPercentEncoding(subject) + "&body=" +
                            QUrl::toPercentEncoding(firstCharacters(body, maxCharacters));
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QString reportFilePath(const QDateTime& at) {
    return Diag::dir() + QStringLiteral("/brelwick-report-") +
           at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".txt");
}

void reportProblem(const ReportFacts& facts, const QString& address, MailCompose& mail,
                   WebLinks& links, const std::function<void(const MailDraft&)>& noMailProgram) {
    Diag::log(T::reportLog);
    const QString body = reportBody(deviceInfo(facts), Diag::recent(40));
    MailDraft draft{address, T::reportSubject, body, {}};
    // A log that is a link is not ours to send: it may point at any file of the user's.
    if (const QFileInfo log(Diag::fileURL()); log.isFile() && !log.isSymLink())
        draft.attachment = Diag::fileURL();
    // A link would go to the same desktop that names no mail program: it would only fail
    // in its own words, and the report would be gone.
    const QUrl link = reportLink(address, T::reportSubject, body);
    auto gaveUp = [&links, link] {
        if (link.isValid())
            links.openURL(link);
    };
    if (!mail.compose(draft, gaveUp))
        noMailProgram(draft);
}

} // namespace brelwick

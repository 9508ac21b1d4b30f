/*
 * Follows a problem report from its facts to the mail that carries it. The first tests call
 * deviceInfo() and reportLink() directly and compare exact text; the later ones launch an agent on
 * the shared fixture, call reportProblem() and look at the draft handed to the fake mail program.
 * When that program is absent the report goes to a window, and when it fails after starting a
 * mailto link is opened instead. The last two tests prepare the log file on disk before the
 * launch, because the report quotes from it.
 */
#include "agent/ProblemReport.h"
#include "AgentFixture.h"
#include "agent/ReportWindow.h"

#include <QTextBoundaryFinder>
#include <QUrlQuery>

namespace brelwick {
namespace {

// A fresh copy on each call, so a change made for one table row cannot leak into the next. The
// awake flag is not set here and is expected to read as off.
ReportFacts facts() {
    ReportFacts f;
    f.version = QStringLiteral("1.4.0");
    f.system = QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64");
    f.model = QStringLiteral("ThinkPad X1 Carbon Gen 9");
    f.architecture = QStringLiteral("x86_64");
    f.screens = 1;
    f.idleMinutes = 5;
    f.lockKey = Prefs::defaultLockKey;
    f.awakeKey = Prefs::defaultAwakeKey;
    f.hotCorner = 0;
    f.clickAction = 1;
    return f;
}

// Lines count from 0. value() gives an empty string past the end, so a missing line fails the
// comparison instead of stopping the test.
QString lineOf(const QString& text, int n) {
    return text.split(u'\n').value(n);
}

TEST(ProblemReport, DeviceInformationReadsAsFourLines) {
    EXPECT_EQ(deviceInfo(facts()),
              QStringLiteral(
                  "brelwick 1.4.0\n"
                  "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64\n"
                  "ThinkPad X1 Carbon Gen 9 (x86_64), 화면 1개\n"
                  "자동 잠금 5분, 잠자기 방지 꺼짐, 단축키 Ctrl+Super+L / Ctrl+Super+K, 핫 코너 0, "
                  "왼쪽 클릭 1"));

    struct Case {
        const char* what;
        std::function<void(ReportFacts&)> change;
        int line;
        const char* reads;
    } cases[] = {
        {"no version", [](ReportFacts& f) { f.version.clear(); }, 0, "brelwick ?"},
        {"two screens", [](ReportFacts& f) { f.screens = 2; }, 2,
         "ThinkPad X1 Carbon Gen 9 (x86_64), 화면 2개"},
        {"awake, shortcuts cleared, corner and click",
         [](ReportFacts& f) {
             // Each field differs from facts(), and the two cleared keys must read as "none" while
             // their slash stays, so the line keeps its shape.
             f.awake = true;
             f.lockKey.reset();
             f.awakeKey.reset();
             f.hotCorner = 3;
             f.clickAction = 2;
             f.idleMinutes = 0;
         },
         3, "자동 잠금 0분, 잠자기 방지 켜짐, 단축키 없음 / 없음, 핫 코너 3, 왼쪽 클릭 2"},
    };
    for (const Case& c : cases) {
        ReportFacts f = facts();
        c.change(f);
        EXPECT_EQ(lineOf(deviceInfo(f), c.line), QString::fromUtf8(c.reads)) << c.what;
    }
}

TEST(ProblemReport, TheLinkCarriesTheBodyExactlyAndCutsItBetweenCharacters) {
    const QString address = QStringLiteral("help@brelwick.example");
    // Here & = + and # have a meaning in a link, %20 would turn into a space if decoded twice, and
    // the joined emoji and the combining accent are single characters made of several code points.
    const QString tricky = QStringLiteral("a&b=c+d #e %20 ?f/g\n한글 👩‍👩‍👧 e\u0301");
    // The limit is 1800 characters as a reader sees them, not code units. In the second row 1799
    // x's plus the family emoji make 1800 characters but 1799 + 8 = 1807 UTF-16 units; the emoji
    // arrives whole and the syllable after it is dropped.
    struct Case {
        QString body;
        QString arrives;
    } cases[] = {
        {tricky, tricky},
        {QString(1799, u'x') + QStringLiteral("👩‍👩‍👧끝"),
         QString(1799, u'x') + QStringLiteral("👩‍👩‍👧")},
        {QString(2000, u'가'), QString(1800, u'가')},
    };
    for (const Case& c : cases) {
        const QUrl link = reportLink(address, QStringLiteral("[brelwick 문의] "), c.body);
        ASSERT_TRUE(link.isValid());
        EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(link.path(), address);
        const QByteArray encoded = link.toEncoded();
        // A raw space is not allowed in a link, a plus may be read back as a space, and a # would
        // end the query and lose the rest of the body.
        EXPECT_FALSE(encoded.contains(' ') || encoded.contains('+') || encoded.contains('#'));
        const QUrlQuery query(link);
        // Subject and body; an unescaped & inside the body would show up as a further item.
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                  QStringLiteral("[brelwick 문의] "));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), c.arrives);
    }
}

class ReportFromAgent : public test::AgentFixture {};

TEST_F(ReportFromAgent, ADraftWithTheLogAttachedAndThisReportAsTheLastLine) {
    Agent& a = launched();
    a.reportProblem();
    ASSERT_EQ(mail.drafts.size(), 1);
    const MailDraft& d = mail.drafts.first();
    EXPECT_EQ(d.to, QStringLiteral("help@brelwick.example"));
    EXPECT_EQ(d.subject, QStringLiteral("[brelwick 문의] "));
    EXPECT_EQ(d.attachment, Diag::fileURL());
    EXPECT_TRUE(d.body.startsWith(QStringLiteral(
        "어떤 문제가 있었는지 적어 주세요:\n\n\n\n---- 아래는 자동으로 넣은 정보예요 (지워도 "
        "돼요) ----\nbrelwick ")));
    EXPECT_TRUE(d.body.contains(QStringLiteral("\n\n최근 기록:\n")));
    const QStringList lines = d.body.split(u'\n');
    // Guards the size() - 2 index below. The text ends with a line feed, so the split yields an
    // empty last element and the last written line is the one before it.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.last().isEmpty()) << "the body ends with one line feed";
    // The report logs its own opening before it collects the recent lines, which is why that entry
    // closes the body.
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(QStringLiteral("  문제 알리기 열림")));
    EXPECT_TRUE(links.opened.isEmpty());
}

TEST_F(ReportFromAgent, WithoutAMailProgramOurWindowShowsItAndAComposerThatGivesUpOpensALink) {
    Agent& a = launched();
    mail.available = false;
    a.reportProblem();
    EXPECT_TRUE(links.opened.isEmpty()) << "no mail program would take a link either";
    ReportWindow* window = a.reportWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The draft is recorded even while the program is unavailable, so the window can be compared
    // with the very text that was offered for mailing.
    EXPECT_EQ(window->text(), mail.drafts.last().body);
    EXPECT_EQ(window->savePath(),
              Diag::dir() + QStringLiteral("/brelwick-report-20261216-090000.txt"));

    mail.available = true;
    // The composer accepts the draft now and reports failure through the callback kept in
    // mail.later, so the link may open only after that callback has run.
    mail.failsLater = true;
    a.reportProblem();
    EXPECT_TRUE(links.opened.isEmpty()) << "the composer started";
    ASSERT_TRUE(mail.later);
    mail.later();
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.first().scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(QUrlQuery(links.opened.last())
                    .queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .endsWith(QStringLiteral("문제 알리기 열림\n")));
}

TEST_F(ReportFromAgent, AHugeLogWithBrokenBytesStillMakesAReport) {
    QDir().mkpath(Diag::dir());
    QFile log(Diag::fileURL());
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The bytes ff and fe cannot occur in UTF-8, and c3 must be followed by a continuation byte,
    // which 28 is not.
    const QByteArray line = "2026-12-16 10:00:00  \xff\xfe broken \xc3\x28 line\n";
    // At 39 bytes a line this makes about 2.3 MB of log.
    for (int i = 0; i < 60000; ++i)
        log.write(line);
    log.close();
    Agent& a = launched();
    a.reportProblem();
    ASSERT_EQ(mail.drafts.size(), 1);
    const QString body = mail.drafts.first().body;
    EXPECT_LE(body.size(), 1800 * 2) << "the last 40 lines, not the whole log";
    EXPECT_TRUE(body.contains(QStringLiteral("broken")));
}

TEST_F(ReportFromAgent, ALogThatIsALinkIsNeitherAttachedNorQuoted) {
    const QString mine = QDir::homePath() + QStringLiteral("/diary.txt");
    {
        // The block closes the file, so its text is on disk before the log path is linked to it.
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("2026-12-16 10:00:00  a private line\n");
    }
    QDir().mkpath(Diag::dir());
    // QFile::link() fails when the name is already in use.
    QFile::remove(Diag::fileURL());
    ASSERT_TRUE(QFile::link(mine, Diag::fileURL()));
    Agent& a = launched();
    a.reportProblem();
    // Removes the link, not the diary, and does so ahead of the assertions so that a failed one
    // cannot leave it for later tests.
    QFile::remove(Diag::fileURL());
    ASSERT_EQ(mail.drafts.size(), 1);
    EXPECT_TRUE(mail.drafts.first().attachment.isEmpty());
    EXPECT_FALSE(mail.drafts.first().body.contains(QStringLiteral("private")));
}

} // namespace
} // namespace brelwick

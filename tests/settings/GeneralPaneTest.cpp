/*
 * Checks the general settings pane against a fake login item service. The fixture gives the pane a
 * pointer to the fake and callbacks that count, and the tests read the fixture's fields to see
 * what the pane did. The login switch takes its state from the service when the pane is built,
 * writes to it only when the two differ, and goes back on a later turn of the event loop if the
 * change is refused.
 */
#include "settings/GeneralPane.h"
#include "settings/LoginItem.h"
#include "settings/PaneHeader.h"
#include "settings/SettingsWindowController.h"

#include "support/FakeAgentServices.h"

#include "settings/ToggleSwitch.h"
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

// Gathers the texts by widget type, not by position on the pane, so callers should test for
// membership and not for order. Hidden widgets are included.
QStringList texts(const QWidget& pane) {
    QStringList all;
    for (const QLabel* label : pane.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            all << label->text();
    for (const QPushButton* button : pane.findChildren<QPushButton*>())
        all << button->text();
    for (const PaneHeader* header : pane.findChildren<PaneHeader*>())
        all << header->title();
    return all;
}

class General : public ::testing::Test {
protected:
    // The context points at items and its callbacks capture the fixture, so a pane must not
    // outlive the test that made it.
    GeneralPaneContext context() {
        return {&items, QUrl(QStringLiteral("https://www.brelwick.example/start")),
                [this] { ++websiteOpened; }, [this] { ++reports; }};
    }
    test::FakeLoginItems items;
    int websiteOpened = 0;
    int reports = 0;
};

TEST_F(General, ShowsWhoTheProgramIsAndWhatTheReportTakes) {
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0"));
    GeneralPane pane(context());
    const QStringList shown = texts(pane);
    for (const char* text :
         {"brelwick", "Looks locked. Keeps working.", "버전 1.4.0", "일반", "로그인 시 자동 실행",
          "문제 알리기", "메일 쓰기…",
          "기기 정보와 최근 기록(잠금·해제 시각 등)을 메일에 자동으로 넣어요. 비밀번호나 화면 "
          "내용은 넣지 않아요."})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    const auto* link = pane.findChild<QLabel*>(QStringLiteral("website"));
    ASSERT_TRUE(link);
    // The label holds rich text; passing it through a document leaves the words the user reads,
    // whatever the markup.
    QTextDocument linkText;
    linkText.setHtml(link->text());
    EXPECT_EQ(linkText.toPlainText(), QStringLiteral("웹사이트  www.brelwick.example"));

    // The version belongs to the whole process, so clearing it also keeps 1.4.0 out of later
    // tests. The line then shows its prefix alone.
    QCoreApplication::setApplicationVersion({});
    GeneralPane bare(context());
    EXPECT_TRUE(texts(bare).contains(QStringLiteral("버전 ")));
}

TEST_F(General, TheButtonAndTheLinkReachTheAgent) {
    GeneralPane pane(context());
    QTest::mouseClick(pane.findChild<QPushButton*>(QStringLiteral("report")), Qt::LeftButton);
    EXPECT_EQ(reports, 1);
    // The signal is sent with an empty link, so the callback must not depend on which address the
    // label passes.
    emit pane.findChild<QLabel*>(QStringLiteral("website"))->linkActivated(QString());
    EXPECT_EQ(websiteOpened, 1);
}

TEST_F(General, TheSwitchFollowsTheSessionAndChangesOnlyWhatDiffers) {
    items.state = true;
    GeneralPane pane(context());
    EXPECT_TRUE(pane.loginSwitch()->isChecked());
    EXPECT_TRUE(items.calls.isEmpty()) << "showing the pane writes nothing";

    pane.loginSwitch()->click();
    EXPECT_FALSE(items.state);
    pane.loginSwitch()->click();
    EXPECT_TRUE(items.state);
    EXPECT_EQ(items.calls, (QStringList{"disable", "enable"}));

    // Turned off elsewhere while the pane is up: the switch says on until it is rebuilt,
    // and switching it off then finds both sides equal.
    items.state = false;
    // The service is already off, so asking for off makes no third call.
    pane.login()->setOn(false);
    EXPECT_EQ(items.calls.size(), 2);
}

TEST_F(General, ARefusedChangeTurnsTheSwitchBackOnALaterTurn) {
    items.refuse = true;
    GeneralPane pane(context());
    pane.loginSwitch()->click();
    EXPECT_TRUE(pane.loginSwitch()->isChecked()) << "the user's choice stands for this turn";
    // The correction is deferred, so the switch still reads on until the event loop has run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane.loginSwitch()->isChecked());
    EXPECT_FALSE(pane.login()->on());
    EXPECT_EQ(items.calls, QStringList{"enable"}) << "tried once";
}

TEST_F(General, EachVisitOfTheTabReadsTheSessionAfresh) {
    SettingsWindowController c;
    c.general = context();
    c.select(Tab::general);
    auto* pane = qobject_cast<GeneralPane*>(c.pane());
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->loginSwitch()->isChecked());
    items.state = true;
    c.select(Tab::awake);
    c.select(Tab::general);
    // Coming back to the tab builds the pane again, so the pointer from the first visit must be
    // replaced before it is used.
    pane = qobject_cast<GeneralPane*>(c.pane());
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->loginSwitch()->isChecked());
}

} // namespace
} // namespace brelwick

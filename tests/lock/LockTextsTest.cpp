/*
 * Holds the lock's wording and fixed looks to exact values, without a controller or a running
 * lock. The prompt, clock and scale checks hand plain input to a function or formatter and compare
 * what comes back; the last test reads the properties of a configured field. Tables pair each
 * input with its expected text, and a failing row prints its own language list or locale. The
 * tests share no state, so their order does not matter.
 */
#include "lock/ClearSecureField.h"
#include "lock/ClockFormatter.h"
#include "lock/LockPrompt.h"
#include "lock/LockView.h"

#include <gtest/gtest.h>

namespace brelwick {
namespace {

// The first entry decides alone: fr-FR before ja still gives English. A tag shorter than two
// characters and an empty list fall back to English as well.
TEST(LockPrompt, FollowsTheFirstPreferredLanguageByItsFirstTwoCharacters) {
    const struct {
        QStringList languages;
        const char* prompt;
    } table[] = {
        {{"ko-KR", "en-US"}, "암호 입력"},
        {{"ko"}, "암호 입력"},
        {{"ja-JP"}, "パスワードを入力"},
        {{"en-US", "ko-KR"}, "Enter Password"},
        {{"fr-FR", "ja"}, "Enter Password"},
        {{"k"}, "Enter Password"},
        {{}, "Enter Password"},
    };
    for (const auto& row : table)
        EXPECT_EQ(LockPrompt::forLanguages(row.languages), QString::fromUtf8(row.prompt))
            << row.languages.join(u',').toStdString();
}

TEST(ClockFormatter, DateAndTimeInTheLocalesOwnOrderWithoutDayPeriod) {
    // The test runs with TZ=UTC.
    const QDateTime afternoon(QDate(2026, 12, 16), QTime(15, 7), Qt::UTC);
    // One digit in both the hour and the minute: 9:05 shows that the minute is padded with a zero
    // and the hour is not.
    const QDateTime morning(QDate(2026, 12, 16), QTime(9, 5), Qt::UTC);
    const struct {
        const char* locale;
        const char* date;
        const char* timePattern;
        const char* afternoon;
        const char* morning;
    } table[] = {
        {"ko_KR", "12월 16일 수요일", "h:mm", "3:07", "9:05"},
        {"en_US", "Wednesday, December 16", "h:mm", "3:07", "9:05"},
        {"ja_JP", "12月16日水曜日", "H:mm", "15:07", "9:05"},
        {"en_GB", "Wednesday, 16 December", "H:mm", "15:07", "9:05"},
        {"de_DE", "Mittwoch, 16. Dezember", "H:mm", "15:07", "9:05"},
    };
    for (const auto& row : table) {
        const ClockFormatter f(QString::fromLatin1(row.locale));
        EXPECT_EQ(f.date(afternoon), QString::fromUtf8(row.date)) << row.locale;
        // The pattern decides between the 12 and 24 hour clock: 15:07 reads 3:07 under h:mm and
        // 15:07 under H:mm, in neither case with an AM or PM mark.
        EXPECT_EQ(f.timePattern(), QString::fromLatin1(row.timePattern)) << row.locale;
        EXPECT_EQ(f.time(afternoon), QString::fromLatin1(row.afternoon)) << row.locale;
        EXPECT_EQ(f.time(morning), QString::fromLatin1(row.morning)) << row.locale;
    }
}

TEST(LockView, ClockScaleFollowsTheScreenHeightWithinItsBounds) {
    // The scale is height / 982, held between 0.75 and 1.6: 600 would give about 0.61 and 2000
    // about 2.04, so both end at a bound, while 1080 passes through as about 1.1.
    EXPECT_DOUBLE_EQ(LockView::scale(982), 1.0);
    EXPECT_DOUBLE_EQ(LockView::scale(600), 0.75);
    EXPECT_DOUBLE_EQ(LockView::scale(2000), 1.6);
    EXPECT_DOUBLE_EQ(LockView::scale(1080), 1080.0 / 982.0);
}

TEST(LockView, InitialHintAndPlaceholderByLookAndFingerprint) {
    EXPECT_EQ(LockView::initialHint({true, true}), QStringLiteral("지문 또는 암호 입력"));
    // This hint follows the preferred language, so it is compared with the prompt function and not
    // with a fixed text.
    EXPECT_EQ(LockView::initialHint({true, false}), LockPrompt::prompt());
    EXPECT_EQ(LockView::initialHint({false, true}),
              QStringLiteral("화면을 누르면 지문으로 풀 수 있어요"));
    EXPECT_EQ(LockView::initialHint({false, false}), QStringLiteral("brelwick 암호를 입력하세요"));
    EXPECT_EQ(LockView::placeholder(true), QStringLiteral("암호 입력"));
    EXPECT_EQ(LockView::placeholder(false), QStringLiteral("brelwick 암호"));
}

TEST(ClearSecureField, DrawsNothingOfItsOwnAndHidesTheCharacters) {
    ClearSecureField field;
    field.configure(QStringLiteral("암호 입력"));
    EXPECT_EQ(field.echoMode(), QLineEdit::Password);
    // Frame, automatic fill and base colour are separate sources of a background. All three have
    // to be off for what lies behind the field to show through.
    EXPECT_FALSE(field.hasFrame());
    EXPECT_FALSE(field.autoFillBackground());
    EXPECT_EQ(field.palette().color(QPalette::Base).alpha(), 0);
    EXPECT_EQ(field.palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_NEAR(field.palette().color(QPalette::PlaceholderText).alphaF(), 0.6, 0.01);
    EXPECT_EQ(field.font().pixelSize(), 13);
    EXPECT_EQ(field.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(field.placeholderText(), QStringLiteral("암호 입력"));
}

} // namespace
} // namespace brelwick

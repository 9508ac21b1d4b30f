/*
 * Pins the Korean texts about keep-awake, the welcome after a lock and the menu choices, using
 * plain values without an agent. Durations go in as minutes, and the time left comes from the
 * distance between a given moment and the state's end. The two round differently: a duration label
 * drops what is left over, while the time left is rounded up.
 */
#include "agent/AgentTexts.h"
#include "awake/AwakeState.h"

#include <gtest/gtest.h>

namespace brelwick {
namespace {

// Any fixed moment would do, since the cases set the end relative to it.
const Clock::Moment kNow{std::chrono::hours(100)};

TEST(AwakeTexts, DurationLabel) {
    // From 60 minutes on, only full hours are named, so 90 reads as 1 hour.
    const std::pair<int, const char*> cases[] = {
        {0, "무제한"}, {15, "15분"}, {59, "59분"}, {60, "1시간"}, {90, "1시간"}, {300, "5시간"},
        {-5, "무제한"}, // below one minute keep-awake has no end
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(AwakeState::durationLabel(minutes), QString::fromUtf8(text)) << minutes;
}

TEST(AwakeTexts, StatusTextRoundsTheTimeLeftUp) {
    // Rounding up comes before the split into hours: 59 * 60 + 30 seconds become 60 minutes and
    // read as 1 hour 0 minutes. An end already past stays at 0 and does not go negative.
    const std::pair<qint64, const char*> cases[] = {
        {61, "2분 남음"},
        {60, "1분 남음"},
        {1, "1분 남음"},
        {0, "0분 남음"},
        {-30, "0분 남음"},
        {59 * 60 + 30, "1시간 0분 남음"},
        {65 * 60, "1시간 5분 남음"},
        {300 * 60, "5시간 0분 남음"},
        {299 * 60, "4시간 59분 남음"},
    };
    AwakeState state;
    state.setActive(true);
    for (const auto& [secondsLeft, text] : cases) {
        state.setUntil(kNow + std::chrono::seconds(secondsLeft));
        EXPECT_EQ(state.statusText(kNow), QString::fromUtf8(text)) << secondsLeft;
        EXPECT_EQ(state.shortStatus(kNow), QString::fromUtf8(text)) << secondsLeft;
    }
}

TEST(AwakeTexts, StatusTextOffAndOpenEnded) {
    AwakeState state;
    EXPECT_EQ(state.statusText(kNow), QStringLiteral("꺼짐"));
    // Active without an end means open-ended. Here the short form differs from the long one, while
    // with an end both read the same.
    state.setActive(true);
    EXPECT_EQ(state.statusText(kNow), QStringLiteral("끌 때까지 계속 깨어 있어요"));
    EXPECT_EQ(state.shortStatus(kNow), QStringLiteral("계속"));
}

TEST(AwakeTexts, WelcomeBody) {
    // The hours part appears from 60 minutes on and keeps its 0 minutes; 123 is 2 * 60 + 3.
    const std::pair<qint64, const char*> cases[] = {
        {1, "1분 동안 잠긴 척하며 작업을 이어 갔어요."},
        {59, "59분 동안 잠긴 척하며 작업을 이어 갔어요."},
        {60, "1시간 0분 동안 잠긴 척하며 작업을 이어 갔어요."},
        {123, "2시간 3분 동안 잠긴 척하며 작업을 이어 갔어요."},
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(AgentTexts::welcomeBody(minutes), QString::fromUtf8(text)) << minutes;
}

TEST(AwakeTexts, MenuChoices) {
    QStringList durations;
    // 0 means without end for a duration, but switched off for the idle choices below.
    for (int d : {15, 30, 60, 120, 300, 0})
        durations << AgentTexts::durationChoice(d);
    EXPECT_EQ(durations.join(QLatin1Char(',')),
              QStringLiteral("15분 동안,30분 동안,1시간 동안,2시간 동안,5시간 동안,계속"));
    EXPECT_EQ(AgentTexts::idleChoice(0), QStringLiteral("사용 안 함"));
    EXPECT_EQ(AgentTexts::idleChoice(10), QStringLiteral("10분 동안 입력 없으면"));
    EXPECT_EQ(AgentTexts::idleItem(0), QStringLiteral("자리 비우면 잠긴 척"));
    EXPECT_EQ(AgentTexts::idleItem(5), QStringLiteral("자리 비우면 잠긴 척 · 5분"));
}

} // namespace
} // namespace brelwick

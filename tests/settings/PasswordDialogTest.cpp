/*
 * Checks which pairs of typed passwords are accepted, and how promptPassword goes round entry,
 * alert and store until a password is saved, the user cancels or a lock rises. Fakes replace the
 * dialog, the alerts and the application: answers are queued with then(), and what was asked,
 * shown or terminated is read back afterwards. Once the queue is empty the next ask counts as a
 * cancel, which ends the prompt in several tests. The password store itself is not faked and works
 * in a temporary folder.
 */
#include "settings/PasswordDialog.h"
#include "FakeAgentServices.h"
#include "FakeApplicationServices.h"
#include "TempDir.h"
#include "password/PasswordStore.h"

#include <QFile>
#include <gtest/gtest.h>

namespace brelwick::test {
namespace {

using Answer = PasswordEntry::Answer;

const QString kRefused = QStringLiteral("두 칸이 같고 4자 이상이어야 해요");

TEST(PasswordDialog, WhatIsAccepted) {
    const QString precomposed = QStringLiteral("한글암호");
    const QString decomposed = precomposed.normalized(QString::NormalizationForm_D);
    // QString compares code units, so the two forms must differ here; otherwise the decomposed
    // cases would prove nothing about normalization.
    ASSERT_NE(precomposed, decomposed);
    struct Case {
        QString first;
        QString second;
        bool ok;
    };
    // Length counts characters as a reader sees them: decomposed.left(9) is three syllables of
    // three jamo each, and three thumbs with a skin tone are twelve UTF-16 units but three
    // characters, so both are refused although their entries match.
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abc"), false},
        {QStringLiteral("abcd"), QStringLiteral("abce"), false},
        {QStringLiteral("abcd"), QStringLiteral("abc"), false},
        {QStringLiteral("abcd"), QStringLiteral("abcd"), true},
        {precomposed, precomposed, true},
        // Four syllables typed decomposed are twelve code points but still four characters.
        {decomposed, precomposed, true},
        {decomposed.left(9), decomposed.left(9), false},
        {QStringLiteral("👍🏽👍🏽👍🏽"), QStringLiteral("👍🏽👍🏽👍🏽"),
         false},
        {QString(), QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acceptablePassword(c.first, c.second), c.ok) << c.first.toStdString();
}

class PromptTest : public ::testing::Test {
protected:
    bool prompt(bool initial) { return promptPassword(initial, entry, alerts, store, app); }
    // Must stay above store, which takes its path: members are built in this order and destroyed
    // in reverse.
    TempDir dir;
    PasswordStore store{dir.path()};
    FakePasswordEntry entry;
    FakeAlerts alerts;
    FakeApplicationServices app;
};

TEST_F(PromptTest, RefusalAsksAgainInTheSameModeAndStoresNothingUntilGood) {
    // The first answer fails on length and the second on mismatch, yet both show the same kRefused
    // text; the third has exactly four characters and passes.
    entry.then(Answer{QStringLiteral("abc"), QStringLiteral("abc")});
    entry.then(Answer{QStringLiteral("abcd"), QStringLiteral("wxyz")});
    entry.then(Answer{QStringLiteral("좋은암호"), QStringLiteral("좋은암호")});
    // Runs at each refusal, so a save made too early is caught before the final good answer could
    // hide it.
    alerts.onAlert = [this] { EXPECT_FALSE(store.hasPassword()); };
    EXPECT_TRUE(prompt(false));
    EXPECT_EQ(entry.modes, (QList<bool>{false, false, false}));
    EXPECT_EQ(alerts.shown, (QStringList{kRefused, kRefused}));
    EXPECT_TRUE(store.verify(QStringLiteral("좋은암호")));
    EXPECT_EQ(app.terminations, 0);
}

TEST_F(PromptTest, CancelInChangeModeKeepsTheOldPassword) {
    store.save(QStringLiteral("old one"));
    // True does not mean that the password changed: nothing is queued, so this ask is a cancel.
    EXPECT_TRUE(prompt(false));
    EXPECT_TRUE(store.verify(QStringLiteral("old one")));
    EXPECT_EQ(app.terminations, 0);
}

TEST_F(PromptTest, CancelInInitialModeQuitsOnlyWithoutAPassword) {
    EXPECT_FALSE(prompt(true));
    EXPECT_EQ(app.terminations, 1);
    store.save(QStringLiteral("set from a terminal"));
    EXPECT_TRUE(prompt(true));
    // Still 1 from the first cancel: with a password stored, the second cancel adds no
    // termination.
    EXPECT_EQ(app.terminations, 1);
}

TEST_F(PromptTest, AFailedSaveSaysWhyAndAsksAgain) {
    // A file where the folder should be: the store cannot write there.
    QFile blocker(dir.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PasswordStore broken(blocker.fileName() + QStringLiteral("/brelwick"));
    entry.then(Answer{QStringLiteral("abcd"), QStringLiteral("abcd")});
    // Called directly because prompt() is bound to the fixture's store. The queued answer fails to
    // save, the second ask cancels, and without a password in initial mode that cancel terminates:
    // hence two modes and one termination.
    promptPassword(true, entry, alerts, broken, app);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(alerts.shown[0].startsWith(QStringLiteral("비밀번호를 저장하지 못했어요 | ")));
    // Longer than the bare prefix, so some reason follows the separator.
    EXPECT_GT(alerts.shown[0].size(), QStringLiteral("비밀번호를 저장하지 못했어요 | ").size());
    EXPECT_EQ(entry.modes, (QList<bool>{true, true}));
    EXPECT_EQ(app.terminations, 1);
}

// A lock that rises while the dialog or its refusal waits ends the prompt: nothing stored,
// nothing more shown, no quitting for want of a password; over a lock nothing opens.
TEST_F(PromptTest, ALockEndsThePromptWithNothingDone) {
    enum class Rises { before, inDialog, inRefusal };
    struct Case {
        Rises rises;
        bool initial;
        std::optional<Answer> typed;
    };
    const Answer good{QStringLiteral("stranger"), QStringLiteral("stranger")};
    const Answer refused{QStringLiteral("abc"), QStringLiteral("abc")};
    const Case cases[] = {
        {Rises::before, true, good},
        {Rises::inDialog, false, good},
        {Rises::inDialog, false, std::nullopt},
        {Rises::inDialog, true, std::nullopt},
        {Rises::inRefusal, false, refused},
        {Rises::inRefusal, true, refused},
    };
    for (const Case& c : cases) {
        // The trace joins both values: inRefusal with initial true reads 21.
        SCOPED_TRACE(int(c.rises) * 10 + int(c.initial));
        bool locked = c.rises == Rises::before;
        // A local class cannot capture the loop's variables, so the lock is raised through a
        // std::function set from outside.
        struct Entry final : PasswordEntry {
            std::function<void()> during;
            std::optional<Answer> typed;
            int asked = 0;
            std::optional<Answer> ask(bool) override {
                ++asked;
                during();
                return typed;
            }
        } lockingEntry;
        lockingEntry.typed = c.typed;
        lockingEntry.during = [&] { locked = locked || c.rises == Rises::inDialog; };
        alerts.shown.clear();
        // The fixture's alerts outlive this round but the lambda refers to the round's locals, so
        // it has to be replaced before each prompt.
        alerts.onAlert = [&] { locked = locked || c.rises == Rises::inRefusal; };
        app.terminations = 0;

        EXPECT_FALSE(promptPassword(c.initial, lockingEntry, alerts, store, app,
                                    [&locked] { return locked; }));
        EXPECT_EQ(lockingEntry.asked, c.rises == Rises::before ? 0 : 1);
        EXPECT_EQ(alerts.shown.size(), c.rises == Rises::inRefusal ? 1 : 0);
        EXPECT_FALSE(store.hasPassword());
        EXPECT_EQ(app.terminations, 0);
    }
}

} // namespace
} // namespace brelwick::test

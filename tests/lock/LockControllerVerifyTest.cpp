#include "LockControllerFixture.h"

#include <QTest>

namespace brelwick::test {
namespace {

using LockControllerVerifyTest = LockControllerFixture;

TEST_F(LockControllerVerifyTest, APasswordIsCheckedOffTheMainThreadAndOneReturnCounts) {
    auto& c = make();
    c.lock();
    c.field()->setText(QStringLiteral("wrong"));
    c.submit();
    // Nothing has been answered yet: the answer can only come through the event loop.
    EXPECT_TRUE(c.checking());
    EXPECT_FALSE(c.field()->isEnabled());
    c.submit();
    QTest::keyClick(c.keyWindow(), Qt::Key_Return);
    settle();
    EXPECT_EQ(c.failures(), 1);
    EXPECT_TRUE(c.field()->isEnabled());
    EXPECT_TRUE(c.field()->text().isEmpty());

    // Even the right password, entered while a wrong one is being checked, is not taken.
    c.field()->setText(QStringLiteral("wrong again"));
    c.submit();
    ASSERT_TRUE(c.checking());
    type(kRightPassword);
    EXPECT_EQ(c.failures(), 2);
    EXPECT_TRUE(c.isLocked());
    type(kRightPassword);
    EXPECT_FALSE(c.isLocked());
    EXPECT_EQ(unlocks, 1);
}

} // namespace
} // namespace brelwick::test

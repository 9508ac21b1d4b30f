#include "platform/linux/X11IdleTime.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

TEST(X11Idle, InputResetsTheIdleTime) {
    const X11IdleTime idle;
    xdotool({"mousemove", "10", "10"});
    xdotool({"mousemove", "20", "20"});
    const std::optional<double> fresh = idle.secondsSinceLastInput();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_LT(*fresh, 1.0);
    QThread::msleep(1200);
    EXPECT_GE(idle.secondsSinceLastInput().value_or(0), 1.0);
}

} // namespace
} // namespace brelwick

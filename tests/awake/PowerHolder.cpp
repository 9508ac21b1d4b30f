// Takes the system assertion on the buses of its environment, says "held", and waits to be
// killed: lets a test end a holder the hard way.
#include "platform/linux/LinuxPowerAssertions.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto assertions = brelwick::LinuxPowerAssertions::forDesktop(
        QDBusConnection::systemBus(), QDBusConnection::sessionBus(), nullptr);
    const auto id = assertions->create(brelwick::PowerAssertions::Type::PreventUserIdleSystemSleep,
                                       QStringLiteral("brelwick: 작업 유지"));
    std::puts(id ? "held" : "failed");
    std::fflush(stdout);
    return app.exec();
}

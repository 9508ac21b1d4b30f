#include "platform/linux/FprintdBiometrics.h"

#include "support/DBusMock.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace brelwick;
using namespace brelwick::test;

namespace {

// The lock screen asks available() on the main thread while it builds itself: the figure
// that matters is the worst case, a daemon that takes the call and never answers, against
// the ~250 ms the main thread may be held at most.
void availableAgainst(benchmark::State& state, const QJsonObject& parameters) {
    PrivateBus bus;
    DBusMock fprintd(bus, QStringLiteral("fprintd"), QStringLiteral("net.reactivated.Fprint"),
                     parameters);
    FprintdBiometrics bio(bus.newConnection(QStringLiteral("bench")));
    for (auto _ : state)
        benchmark::DoNotOptimize(bio.available());
}

void BM_AvailableAnswering(benchmark::State& state) {
    availableAgainst(state, {});
}
BENCHMARK(BM_AvailableAnswering)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AvailableHungDaemon(benchmark::State& state) {
    availableAgainst(state, {{"hang", true}});
}
BENCHMARK(BM_AvailableHungDaemon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Peer: the same two calls as bare blocking QtDBus round trips, the floor for any adapter.
void BM_BareRoundTrips(benchmark::State& state) {
    PrivateBus bus;
    DBusMock fprintd(bus, QStringLiteral("fprintd"), QStringLiteral("net.reactivated.Fprint"));
    QDBusConnection c = bus.newConnection(QStringLiteral("bare"));
    const QString service = QStringLiteral("net.reactivated.Fprint");
    for (auto _ : state) {
        c.call(QDBusMessage::createMethodCall(
            service, QStringLiteral("/net/reactivated/Fprint/Manager"),
            QStringLiteral("net.reactivated.Fprint.Manager"), QStringLiteral("GetDefaultDevice")));
        QDBusMessage list = QDBusMessage::createMethodCall(
            service, QStringLiteral("/net/reactivated/Fprint/Device/0"),
            QStringLiteral("net.reactivated.Fprint.Device"), QStringLiteral("ListEnrolledFingers"));
        list << QString();
        benchmark::DoNotOptimize(c.call(list));
    }
}
BENCHMARK(BM_BareRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "diag/Diag.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace Diag = brelwick::Diag;

namespace {

void fill(qint64 bytes) {
    QDir().mkpath(Diag::dir());
    QFile f(Diag::fileURL());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Mixed Korean and ASCII lines, as the log really looks.
    const QByteArray line = QStringLiteral("2026-12-16 09:00:00  잠금 원인: 자리 비움 300초 (설정 5분)\n").toUtf8();
    while (f.size() + line.size() <= bytes)
        f.write(line);
    f.write(QByteArray(bytes - f.size(), 'a'));
}

void BM_LogOn299kB(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fill(299000);
        state.ResumeTiming();
        Diag::log(QStringLiteral("잠금"));
    }
}
// Refilling the file between runs dwarfs the call itself: a fixed count keeps the run short.
BENCHMARK(BM_LogOn299kB)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_LogThatCuts300kB(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fill(300001);
        state.ResumeTiming();
        Diag::log(QStringLiteral("잠금"));
    }
}
BENCHMARK(BM_LogThatCuts300kB)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace

BENCHMARK_MAIN();

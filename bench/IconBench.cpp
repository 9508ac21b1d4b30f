// One frame of the tray icon's animation: the mark drawn at 1x and 2x into a fresh icon.
#include "agent/StatusIcon.h"

#include <QApplication>
#include <benchmark/benchmark.h>

static void BM_AnimationFrame(benchmark::State& state) {
    double t = 0;
    for (auto _ : state) {
        QIcon icon = brelwick::StatusIcon::iconImage(t);
        benchmark::DoNotOptimize(icon.pixmap(18).cacheKey());
        t = t >= 1.0 ? 0.0 : t + 0.1;
    }
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#include "awake/SleepBlocker.h"
#include "platform/linux/SysfsPowerSources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace brelwick;

namespace {

class CountingAssertions final : public PowerAssertions {
public:
    // Ids start at 1 and rise by one, so last is also the number of assertions created.
    std::optional<quint32> create(Type, const QString&, QDeadlineTimer) override { return ++last; }
    void release(quint32) override {}
    quint32 last = 0;
};

// The agent calls update on every refresh; with nothing changed it must cost next to nothing.
void BM_UpdateUnchanged(benchmark::State& state) {
    CountingAssertions assertions;
    SleepBlocker blocker(assertions);
    // The first update creates whatever is needed before timing starts, so the loop sees only
    // repeats.
    blocker.update(true, true);
    for (auto _ : state)
        blocker.update(true, true);
    // Should stay the same however many iterations run; a figure that grows with them means
    // repeated updates create assertions anew.
    state.counters["creates"] = assertions.last;
}
BENCHMARK(BM_UpdateUnchanged);

// A laptop's tree: mains, one battery, a mouse battery.
struct Tree {
    // dir is declared last but is still constructed before this body runs, so write() can use it.
    Tree() {
        write("AC/type", "Mains\n");
        write("AC/online", "0\n");
        write("BAT0/type", "Battery\n");
        write("BAT0/capacity", "54\n");
        write("hid-mouse/type", "Battery\n");
        write("hid-mouse/scope", "Device\n");
        write("hid-mouse/capacity", "3\n");
    }
    void write(const QString& name, const QByteArray& bytes) {
        // Each name has a folder part, so "BAT0/type" needs BAT0 made first; mkpath also succeeds
        // when it already exists.
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QTemporaryDir dir;
};

void BM_BatteryLowSysfs(benchmark::State& state) {
    Tree tree;
    SysfsPowerSources sources(tree.dir.path());
    for (auto _ : state)
        benchmark::DoNotOptimize(SleepBlocker::batteryLow(sources));
}
BENCHMARK(BM_BatteryLowSysfs)->Unit(benchmark::kMicrosecond);

// Peer: the bare system calls that read the same files, the floor for any implementation.
void BM_BareReadsOfTheSameFiles(benchmark::State& state) {
    Tree tree;
    QList<QByteArray> paths;
    // BAT0/scope is not in the tree, so its open fails and only that failed call is counted.
    for (const char* f : {"AC/type", "AC/online", "BAT0/type", "BAT0/scope", "BAT0/capacity",
                          "hid-mouse/type", "hid-mouse/scope"})
        paths.append(QFile::encodeName(tree.dir.filePath(QString::fromLatin1(f))));
    // Paths are encoded ahead of the loop, leaving only system calls to be timed.
    const QByteArray root = QFile::encodeName(tree.dir.path());
    char buf[256];
    for (auto _ : state) {
        DIR* d = opendir(root.constData());
        while (d && readdir(d))
            ;
        if (d)
            closedir(d);
        for (const QByteArray& p : paths) {
            const int fd = ::open(p.constData(), O_RDONLY);
            if (fd >= 0) {
                benchmark::DoNotOptimize(::read(fd, buf, sizeof buf));
                ::close(fd);
            }
        }
    }
}
BENCHMARK(BM_BareReadsOfTheSameFiles)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

/*
 * Makes the wallpapers of a batch of screens on helper threads, one job for each distinct picture,
 * and hands them back through the made signal. make either starts a batch or parks it while jobs
 * are running; each job decodes, uploads and queues its reports to finished on this object's
 * thread. running_ and waiting_ are touched only there, never by a job, so they need no lock.
 */
#include "lock/WallpaperMaker.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace brelwick {
namespace {

// The picture's rows go up as they are decoded; whole once every row went.
class ServerBands final : public LockLook::Bands {
public:
    // Only a reference is kept, so the function must outlive this object; in start both live in
    // the job.
    explicit ServerBands(const WallpaperMaker::UploadInBands& start) : start_(start) {}
    bool begin(QSize size) override {
        out_ = start_(size);
        return bool(out_);
    }
    void rows(int y, const QImage& rows) override { out_->put(y, rows); }
    void done(const QList<qsizetype>& screens) override { screens_ = screens; }

    /// The screens (indices of the sources) that show the uploaded picture.
    const QList<qsizetype>& screens() const { return screens_; }
    WallpaperMaker::Uploaded finish() {
        // Without a call to done the rows are incomplete, so the upload is dropped unfinished.
        // When there is no whole upload the screen list is cleared too, which sends those screens
        // down the ordinary path in start.
        WallpaperMaker::Uploaded whole = out_ && !screens_.isEmpty() ? out_->finish() : nullptr;
        out_.reset();
        if (!whole)
            screens_.clear();
        return whole;
    }

private:
    const WallpaperMaker::UploadInBands& start_;
    std::unique_ptr<WindowFill::Bands> out_;
    QList<qsizetype> screens_;
};

} // namespace

WallpaperMaker::WallpaperMaker(QObject* parent) : QObject(parent) {}

WallpaperMaker::~WallpaperMaker() {
    // The jobs post their reports through this object, so it must not go before they have ended.
    for (std::future<void>& decode : decodes_)
        decode.wait();
}

QList<QList<qsizetype>> WallpaperMaker::byPicture(const QList<LockLook::WallpaperSource>& screens) {
    QList<QList<qsizetype>> groups;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // A group's first screen stands for its picture: pictures A, B, A give {0, 2} and {1}.
        // Screens without a picture compare equal and share a group.
        auto same = std::find_if(groups.begin(), groups.end(), [&](const QList<qsizetype>& g) {
            return screens[g.first()].picture == screens[i].picture;
        });
        if (same == groups.end())
            groups.append(QList<qsizetype>{i});
        else
            same->append(i);
    }
    return groups;
}

void WallpaperMaker::make(quint64 batch, QList<LockLook::WallpaperSource> screens,
                          qsizetype painted, Upload upload, UploadInBands inBands) {
    Batch b{batch, std::move(screens), painted, std::move(upload), std::move(inBands)};
    if (running_ > 0) {
        // There is one waiting place: a newer batch replaces the one parked there, which is then
        // never made and emits nothing.
        waiting_ = std::move(b);
        return;
    }
    start(b);
}

void WallpaperMaker::start(const Batch& batch) {
    // Drops the futures of ended jobs without blocking, so the list does not grow with every
    // batch.
    std::erase_if(decodes_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    for (const QList<qsizetype>& group : byPicture(batch.screens)) {
        QList<LockLook::WallpaperSource> sources;
        for (const qsizetype i : group)
            sources << batch.screens[i];
        // Counts groups, not batches, and is raised before the launch; the group's last report
        // lowers it again.
        ++running_;
        // Pure work on values read on the main thread: the helper never touches a screen.
        auto work = [this, id = batch.id, group, sources = std::move(sources),
                     painted = batch.painted, upload = batch.upload, inBands = batch.inBands] {
            ServerBands bands(inBands);
            const QList<QImage> pictures =
                LockLook::wallpapers(sources, inBands ? &bands : nullptr);
            // Has to come before screens() is read below, because a failed finish empties that
            // list.
            const Uploaded whole = bands.finish();
            // Each report goes as soon as it is ready; the last one says so.
            qsizetype left = group.size();
            auto report = [this, id, &left](Report r) {
                // Every screen of the group goes into exactly one report, so left reaches 0 at the
                // last one. A group of four with one streamed, one painted and two others counts
                // 4, 3, 2, 0.
                left -= r.screens.size();
                QMetaObject::invokeMethod(
                    this, [=, this, last = left == 0] { finished(id, r, last); },
                    Qt::QueuedConnection);
            };
            if (!bands.screens().isEmpty()) {
                Report streamed;
                // These indices count within the group: for group {1, 3}, k = 1 means screen 3.
                for (const qsizetype k : bands.screens()) {
                    streamed.screens << group[k];
                    streamed.pictures << pictures[k];
                    streamed.uploaded << whole;
                }
                report(std::move(streamed));
            }
            Report others;
            for (qsizetype k = 0; k < group.size(); ++k) {
                if (bands.screens().contains(k))
                    continue;
                // The painted screen gets its picture with no upload, and at once, ahead of the
                // uploads for the screens that follow it.
                if (group[k] == painted) {
                    report({{painted}, {pictures[k]}, {nullptr}});
                    continue;
                }
                // Screens of one size share one image, which goes up once.
                const auto same = std::find_if(
                    others.pictures.cbegin(), others.pictures.cend(),
                    [&](const QImage& p) { return p.cacheKey() == pictures[k].cacheKey(); });
                others.uploaded << (same != others.pictures.cend()
                                        ? others.uploaded[same - others.pictures.cbegin()]
                                    : upload ? upload(pictures[k])
                                             : nullptr);
                others.screens << group[k];
                others.pictures << pictures[k];
            }
            if (!others.screens.isEmpty())
                report(std::move(others));
        };
        try {
            // async receives a copy of work, so the original is still intact for the call in the
            // handler.
            decodes_.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            work(); // no thread to be had: made here, reported on a later turn all the same
        }
    }
}

void WallpaperMaker::finished(quint64 batch, const Report& report, bool last) {
    if (last)
        --running_;
    Q_EMIT made(batch, report.screens, report.pictures, report.uploaded);
    // The waiting batch starts only after the last group of the running one has reported. It is
    // taken out of waiting_ first, leaving the place free for a later make.
    if (running_ == 0 && waiting_) {
        const Batch next = *std::exchange(waiting_, std::nullopt);
        start(next);
    }
}

} // namespace brelwick

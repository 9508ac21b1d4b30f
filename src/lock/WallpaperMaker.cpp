#include "lock/WallpaperMaker.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace brelwick {

WallpaperMaker::WallpaperMaker(QObject* parent) : QObject(parent) {}

WallpaperMaker::~WallpaperMaker() {
    for (std::future<void>& decode : decodes_)
        decode.wait();
}

QList<QList<qsizetype>> WallpaperMaker::byPicture(const QList<LockLook::WallpaperSource>& screens) {
    QList<QList<qsizetype>> groups;
    for (qsizetype i = 0; i < screens.size(); ++i) {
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

void WallpaperMaker::make(quint64 batch, QList<LockLook::WallpaperSource> screens) {
    if (running_ > 0) {
        waiting_ = Batch{batch, std::move(screens)};
        return;
    }
    start(batch, screens);
}

void WallpaperMaker::start(quint64 batch, const QList<LockLook::WallpaperSource>& screens) {
    std::erase_if(decodes_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    for (const QList<qsizetype>& group : byPicture(screens)) {
        QList<LockLook::WallpaperSource> sources;
        for (const qsizetype i : group)
            sources << screens[i];
        ++running_;
        // Pure work on values read on the main thread: the helper never touches a screen.
        auto work = [this, batch, group, sources = std::move(sources)] {
            const QList<QImage> pictures = LockLook::wallpapers(sources);
            QMetaObject::invokeMethod(
                this, [=, this] { finished(batch, group, pictures); }, Qt::QueuedConnection);
        };
        try {
            decodes_.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            work(); // no thread to be had: made here, reported on a later turn all the same
        }
    }
}

void WallpaperMaker::finished(quint64 batch, const QList<qsizetype>& screens,
                              const QList<QImage>& pictures) {
    --running_;
    Q_EMIT made(batch, screens, pictures);
    if (running_ == 0 && waiting_) {
        const Batch next = *std::exchange(waiting_, std::nullopt);
        start(next.id, next.screens);
    }
}

} // namespace brelwick

#pragma once

#include "lock/LockLook.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <future>
#include <optional>
#include <vector>

namespace brelwick {

/// Makes the lock's pictures off the main thread, one batch at a time: a batch asked for
/// while another is being made waits, and a newer one takes its place, so a monitor that
/// comes and goes many times a second costs one decode at a time, not one per change.
class WallpaperMaker final : public QObject {
    Q_OBJECT
public:
    explicit WallpaperMaker(QObject* parent = nullptr);
    /// Waits for the decodes still running: they report to this object.
    ~WallpaperMaker() override;

    /// The pictures of screens (read on the main thread, one per screen, in order), each
    /// distinct picture decoded once; made() follows for each, tagged with batch.
    void make(quint64 batch, QList<LockLook::WallpaperSource> screens);
    /// Forgets a batch still waiting.
    void dropWaiting() { waiting_.reset(); }
    int running() const { return running_; }

    /// The indices of screens, grouped by the picture they show, in order of first showing.
    static QList<QList<qsizetype>> byPicture(const QList<LockLook::WallpaperSource>& screens);

Q_SIGNALS:
    /// The pictures of the screens at those indices of the batch, in that order.
    void made(quint64 batch, const QList<qsizetype>& screens, const QList<QImage>& pictures);

private:
    void start(quint64 batch, const QList<LockLook::WallpaperSource>& screens);
    void finished(quint64 batch, const QList<qsizetype>& screens, const QList<QImage>& pictures);

    struct Batch {
        quint64 id;
        QList<LockLook::WallpaperSource> screens;
    };
    std::optional<Batch> waiting_;
    int running_ = 0;
    std::vector<std::future<void>> decodes_;
};

} // namespace brelwick

#pragma once

#include "lock/LockLook.h"
#include "platform/WindowFill.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace brelwick {

/// Makes the lock's pictures off the main thread, one batch at a time: a batch asked for
/// while another is being made waits, and a newer one takes its place, so a monitor that
/// comes and goes many times a second costs one decode at a time, not one per change.
class WallpaperMaker final : public QObject {
    Q_OBJECT
public:
    using Uploaded = std::shared_ptr<const WindowFill::Uploaded>;
    /// Puts a picture into the window server; called on the decoding thread.
    using Upload = std::function<Uploaded(const QImage& picture)>;
    /// Starts a picture of that size in the window server, to be filled as it is decoded;
    /// called on the decoding thread.
    using UploadInBands = std::function<std::unique_ptr<WindowFill::Bands>(QSize size)>;

    explicit WallpaperMaker(QObject* parent = nullptr);
    /// Waits for the decodes still running: they report to this object.
    ~WallpaperMaker() override;

    /// The pictures of screens (read on the main thread, one per screen, in order), each
    /// distinct picture decoded once; made() follows for each, tagged with batch. A picture
    /// that goes up through inBands while it is decoded comes first, for every screen
    /// showing it, the screen at index painted too. Else the picture of that screen
    /// (painted on the main thread) is reported first and alone; the others' go up through
    /// upload, when given, while it paints.
    void make(quint64 batch, QList<LockLook::WallpaperSource> screens, qsizetype painted = -1,
              Upload upload = {}, UploadInBands inBands = {});
    /// Forgets a batch still waiting.
    void dropWaiting() { waiting_.reset(); }
    int running() const { return running_; }

    /// The indices of screens, grouped by the picture they show, in order of first showing.
    static QList<QList<qsizetype>> byPicture(const QList<LockLook::WallpaperSource>& screens);

Q_SIGNALS:
    /// The pictures of the screens at those indices of the batch, in that order, and each
    /// as uploaded (null when it was not).
    void made(quint64 batch, const QList<qsizetype>& screens, const QList<QImage>& pictures,
              const QList<WallpaperMaker::Uploaded>& uploaded);

private:
    struct Batch {
        quint64 id;
        QList<LockLook::WallpaperSource> screens;
        qsizetype painted;
        Upload upload;
        UploadInBands inBands;
    };
    struct Report {
        QList<qsizetype> screens;
        QList<QImage> pictures;
        QList<Uploaded> uploaded;
    };

    void start(const Batch& batch);
    /// last: the final report of one decode.
    void finished(quint64 batch, const Report& report, bool last);

    std::optional<Batch> waiting_;
    int running_ = 0;
    std::vector<std::future<void>> decodes_;
};

} // namespace brelwick

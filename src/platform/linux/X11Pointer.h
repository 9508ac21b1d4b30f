#pragma once

#include "platform/Pointer.h"

#include <QObject>

#include <optional>

namespace brelwick {

class X11Connection;

/// The pointer and screens as Qt knows them. Motion is watched through XInput2 raw
/// motion on the root window, selected only while a caller waits and dropped at the
/// first event, so a still pointer costs no traffic and a moving one at most an event
/// per wait. Warps by other clients are not device motion and go unseen. Corners are
/// watched through XFixes pointer barriers along the screens' outer edges there, whose
/// XInput2 hit events come only while the pointer pushes against such an edge, as a hand
/// flinging it into the corner does.
class X11Pointer final : public QObject, public Pointer {
    Q_OBJECT
public:
    explicit X11Pointer(QObject* parent = nullptr);
    ~X11Pointer() override;

    QPoint position() const override;
    QList<QRect> screens() const override;
    bool watch(std::function<void()> moved) override;
    bool watchCorners(const QList<QRect>& areas, std::function<void()> reached) override;

private:
    bool select(bool on, bool checked = false);
    void changed();
    bool barriersUsable();
    void raiseBarriers(const QList<QRect>& areas);

    X11Connection* x_ = nullptr;
    quint8 opcode_ = 0;
    int listener_ = 0;
    bool probed_ = false;
    bool usable_ = false;
    bool selected_ = false;
    // Barrier hits are selected once they are known to work, and for good: they come
    // only from our own barriers.
    std::optional<bool> barriers_;
    QList<QRect> areas_;
    QList<quint32> barrierIds_;
    std::function<void()> moved_;
};

} // namespace brelwick

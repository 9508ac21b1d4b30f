#pragma once

#include "platform/ObscuredWindows.h"

#include <QHash>
#include <QList>

namespace brelwick::test {

/// A window server as the test sets it: which of ours another window covers; what it
/// reports about ours, when the test says so.
class FakeObscuredWindows final : public ObscuredWindows {
public:
    void watch(quint64 windowId) override { watched << windowId; }
    void watchStacking(bool on) override { stacking = on; }
    void setHandler(Handler h) override { handler = std::move(h); }
    bool coveredByOthers(const QList<quint64>&) const override { return covered; }
    void raise(const QList<quint64>& bottomToTop) override {
        raises << bottomToTop;
        covered = false;
    }
    void restore(quint64 windowId, const QRect& geometry) override {
        restored << windowId;
        placed[windowId] = geometry;
    }
    /// As if the X server said a window covers windowId; covered says whether one of
    /// another client's does.
    void report(quint64 windowId, bool byOthers = true) {
        covered = covered || byOthers;
        tell({Notice::Kind::covered, windowId, {}});
    }
    void tell(const Notice& notice) {
        if (handler)
            handler(notice);
    }

    QList<quint64> watched;
    Handler handler;
    bool covered = false;
    QList<QList<quint64>> raises;
    bool stacking = false;
    QList<quint64> restored;
    QHash<quint64, QRect> placed;
};

} // namespace brelwick::test

#pragma once

#include "platform/ObscuredWindows.h"

#include <QHash>
#include <QList>

namespace brelwick::test {

/// A window server as the test sets it: which of ours another window covers, which are
/// unmapped or moved.
class FakeObscuredWindows final : public ObscuredWindows {
public:
    void watch(quint64 windowId) override { watched << windowId; }
    void setHandler(Handler h) override { handler = std::move(h); }
    bool coveredByOthers(const QList<quint64>&) const override { return covered; }
    void raise(const QList<quint64>& bottomToTop) override {
        raises << bottomToTop;
        covered = false;
    }
    std::optional<State> state(quint64 windowId) const override {
        // A window the test says nothing about is as it should be.
        if (!states.contains(windowId))
            return std::nullopt;
        return states.value(windowId);
    }
    void restore(quint64 windowId, const QRect& geometry) override {
        restored << windowId;
        states[windowId] = State{true, geometry};
    }
    /// As if the X server said a window covers windowId; covered says whether one of
    /// another client's does.
    void report(quint64 windowId, bool byOthers = true) {
        covered = covered || byOthers;
        if (handler)
            handler(windowId);
    }

    QList<quint64> watched;
    Handler handler;
    bool covered = false;
    QList<QList<quint64>> raises;
    QHash<quint64, State> states;
    QList<quint64> restored;
};

} // namespace brelwick::test

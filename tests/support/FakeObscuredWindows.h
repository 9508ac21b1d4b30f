#pragma once

#include "platform/ObscuredWindows.h"

#include <QList>

namespace brelwick::test {

class FakeObscuredWindows final : public ObscuredWindows {
public:
    void watch(quint64 windowId) override { watched << windowId; }
    void setHandler(Handler h) override { handler = std::move(h); }
    /// As if the X server said another window covers windowId.
    void report(quint64 windowId) {
        if (handler)
            handler(windowId);
    }

    QList<quint64> watched;
    Handler handler;
};

} // namespace brelwick::test

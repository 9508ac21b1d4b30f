#pragma once

#include "platform/ObscuredWindows.h"

#include <QAbstractNativeEventFilter>

namespace brelwick {

/// VisibilityNotify from the X server, seen before Qt handles the event.
class X11ObscuredWindows final : public ObscuredWindows, private QAbstractNativeEventFilter {
public:
    X11ObscuredWindows();
    ~X11ObscuredWindows() override;
    void watch(quint64 windowId) override;
    void setHandler(Handler handler) override { handler_ = std::move(handler); }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    Handler handler_;
};

} // namespace brelwick

#pragma once

#include "platform/WindowFill.h"

namespace brelwick::test {

/// A server that keeps no pictures: every window paints its own.
class FakeWindowFill final : public WindowFill {
public:
    bool fill(quint64, const QImage&) override { return false; }
};

} // namespace brelwick::test

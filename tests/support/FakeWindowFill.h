#pragma once

#include "platform/WindowFill.h"

namespace brelwick::test {

/// A server that keeps no pictures: every window paints its own.
class FakeWindowFill final : public WindowFill {
public:
    bool fill(quint64, const QImage&) override { return false; }
    std::shared_ptr<const Uploaded> upload(const QImage&) override { return nullptr; }
    bool fill(quint64, const Uploaded&) override { return false; }
};

} // namespace brelwick::test

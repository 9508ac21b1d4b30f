#pragma once

#include "platform/WindowFill.h"

namespace brelwick {

/// A window server that cannot keep a picture for us: each window paints its own.
class NullWindowFill final : public WindowFill {
public:
    bool fill(quint64, const QImage&) override { return false; }
    std::shared_ptr<const Uploaded> upload(const QImage&) override { return nullptr; }
    bool fill(quint64, const Uploaded&) override { return false; }
};

} // namespace brelwick

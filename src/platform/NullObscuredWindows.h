#pragma once

#include "platform/ObscuredWindows.h"

namespace brelwick {

/// A desktop that tells nothing about other clients' windows and lets us restack nothing:
/// no notice ever comes, and our windows paint themselves.
class NullObscuredWindows final : public ObscuredWindows {
public:
    void watch(quint64) override {}
    void watchStacking(bool) override {}
    void setHandler(Handler) override {}
    bool coveredByOthers(const QList<quint64>&) const override { return false; }
    void raise(const QList<quint64>&) override {}
    void restore(quint64, const QRect&) override {}
};

} // namespace brelwick

#pragma once

#include "platform/ProcessWatch.h"

namespace brelwick {

/// A pidfd polled by the event loop, where the kernel has pidfd_open (5.3 and later);
/// elsewhere a look at /proc four times a second, the process known by its start time so
/// that a reused id does not pass for it.
class LinuxProcessWatch final : public ProcessWatch {
public:
    enum class Means { pidfd, polling };
    /// pidfd falls back to polling where the kernel refuses it.
    explicit LinuxProcessWatch(Means means = Means::pidfd) : means_(means) {}

    Result watch(qint64 pid, uint owner, std::function<void()> ended) override;

private:
    Means means_;
};

} // namespace brelwick

#pragma once

#include <QtGlobal>
#include <optional>

namespace brelwick {

/// An application that owned the active window at some moment.
struct RunningApp {
    qint64 pid = 0;
    quint64 window = 0;
    bool operator==(const RunningApp&) const = default;
};

/// The application in front and its reactivation.
class FrontmostApp {
public:
    virtual ~FrontmostApp() = default;
    /// The application whose window is active; nothing when no window manager says.
    virtual std::optional<RunningApp> frontmost() const = 0;
    /// The process has ended or its window is gone.
    virtual bool isTerminated(const RunningApp& app) const = 0;
    /// Asks for app's window to become active again; the caller does not wait.
    virtual void activate(const RunningApp& app) = 0;
};

} // namespace brelwick

#pragma once

namespace brelwick {

/// Whether any shortcut recording is open. The recorders of every field share one, so that
/// a second field recording keeps the hot keys suspended when the first one ends.
class RecordingGate {
public:
    void open() { ++open_; }
    void close() {
        if (open_ > 0)
            --open_;
    }
    bool isOpen() const { return open_ > 0; }

private:
    int open_ = 0;
};

} // namespace brelwick

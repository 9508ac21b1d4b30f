#pragma once

class QWindow;

namespace brelwick {

/// Exclusive keyboard and pointer input for one of our windows.
class InputGrab {
public:
    virtual ~InputGrab() = default;
    /// Takes keyboard and pointer on window (again, when held already: the server may
    /// have broken a grab without telling; moving a grab held on another window); true
    /// once both are held. Fails while another client holds a grab: call again later.
    virtual bool grab(QWindow* window) = 0;
    /// Gives both up; harmless when nothing is held.
    virtual void release() = 0;
    /// Both keyboard and pointer are held.
    virtual bool held() const = 0;
    /// The keyboard is held, as the last grab found it: typed keys come to us.
    virtual bool keyboardHeld() const = 0;
};

} // namespace brelwick

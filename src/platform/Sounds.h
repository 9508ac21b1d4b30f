#pragma once

#include <QString>

namespace brelwick {

/// Short event sounds of the desktop.
class Sounds {
public:
    enum class Named { Pop, Bottle };

    virtual ~Sounds() = default;
    /// Starts the sound at volume (0..1) and returns at once; a sound the desktop does not
    /// have plays nothing.
    virtual void play(Named name, double volume) = 0;
    /// The system beep.
    virtual void beep() = 0;
};

} // namespace brelwick

#pragma once

#include "platform/Sounds.h"

struct ca_context;

namespace brelwick {

/// Event sounds of the freedesktop sound theme through libcanberra.
class CanberraSounds final : public Sounds {
public:
    CanberraSounds() = default;
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    void play(Named name, double volume) override;
    void beep() override;

    /// The theme's event id for a sound of the other desktop.
    static const char* eventId(Named name);
    /// Volume 0..1 as the decibels libcanberra takes (20·log10 v).
    static QString decibels(double volume);

private:
    ca_context* context_ = nullptr;
    bool unavailable_ = false;
};

} // namespace brelwick

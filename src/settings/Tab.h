#pragma once

#include "settings/SettingsTexts.h"

#include <QString>
#include <array>
#include <optional>

namespace brelwick {

/// The settings window's tabs, in toolbar order.
enum class Tab { general, awake, lock };

inline constexpr std::array<Tab, 3> allTabs{Tab::general, Tab::awake, Tab::lock};

/// The toolbar item identifier of the tab.
inline QString rawValue(Tab tab) {
    switch (tab) {
    case Tab::general:
        return QStringLiteral("general");
    case Tab::awake:
        return QStringLiteral("awake");
    case Tab::lock:
        break;
    }
    return QStringLiteral("lock");
}

/// The tab named by raw, or nothing for any other text.
inline std::optional<Tab> tabFrom(const QString& raw) {
    for (Tab t : allTabs)
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

inline QString title(Tab tab) {
    switch (tab) {
    case Tab::general:
        return SettingsTexts::tabGeneral;
    case Tab::awake:
        return SettingsTexts::tabAwake;
    case Tab::lock:
        break;
    }
    return SettingsTexts::tabLock;
}

/// The symbol's name, as the bundled fallback icons are named.
inline QString symbol(Tab tab) {
    switch (tab) {
    case Tab::general:
        return QStringLiteral("gearshape");
    case Tab::awake:
        return QStringLiteral("eye");
    case Tab::lock:
        break;
    }
    return QStringLiteral("lock.display");
}

} // namespace brelwick

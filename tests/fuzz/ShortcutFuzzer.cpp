// A stored shortcut over any bytes: no crash, and what it accepts comes back unchanged.
#include "prefs/Shortcut.h"

#include <cstdint>
#include <cstdlib>

using brelwick::Shortcut;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto shortcut =
        Shortcut::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!shortcut)
        return 0;
    if (Shortcut::fromJson(shortcut->toJson()) != shortcut)
        std::abort();
    shortcut->text();
    shortcut->keyEquivalent();
    shortcut->menuModifiers();
    return 0;
}

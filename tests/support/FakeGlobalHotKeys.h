/*
 * Keeps hot key registrations in a list and emits the key and layout signals on the test's word.
 */
#pragma once

#include "platform/GlobalHotKeys.h"

#include <QMap>

namespace brelwick::test {

/// Records registrations; refuses the key codes it is told to.
class FakeGlobalHotKeys final : public GlobalHotKeys {
public:
    struct Registration {
        quint32 id, keyCode, mods;
    };
    int registerHotKey(quint32 id, quint32 keyCode, quint32 mods) override {
        // With refuse holding 30 -> 5, key code 30 returns 5 and leaves no entry; others return 0,
        // repeats included.
        if (refuse.contains(keyCode))
            return refuse.value(keyCode);
        registered.append({id, keyCode, mods});
        return 0;
    }
    void unregisterAll() override {
        registered.clear();
        ++unregisterCalls;
    }
    bool isAvailable() const override { return available; }
    // Emits even for an id that was not registered.
    void press(quint32 id) { Q_EMIT pressed(id); }
    void changeLayout() { Q_EMIT keyboardChanged(); }

    QMap<quint32, int> refuse; // key code -> status
    QList<Registration> registered;
    int unregisterCalls = 0;
    bool available = true;
};

} // namespace brelwick::test

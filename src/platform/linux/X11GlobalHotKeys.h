#pragma once

#include "platform/GlobalHotKeys.h"

#include <QList>

struct xcb_connection_t;
struct xcb_key_press_event_t;
struct _XCBKeySymbols;

namespace brelwick {

class X11Connection;

/// Passive key grabs on the root window. Each combination is grabbed four times, with and
/// without NumLock and CapsLock, so that neither lock keeps the shortcut from firing.
class X11GlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    explicit X11GlobalHotKeys(QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    int registerHotKey(quint32 id, quint32 keyCode, quint32 mods) override;
    void unregisterAll() override;
    bool isAvailable() const override { return connection_ != nullptr; }

private:
    struct Grab {
        quint32 id;
        quint8 keycode;
        quint16 modifiers;
    };

    bool keyPressed(const xcb_key_press_event_t* press);
    quint16 numLockMask() const;
    void ungrab(const Grab& grab);

    X11Connection* x_ = nullptr;
    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    QList<int> listeners_;
    _XCBKeySymbols* symbols_ = nullptr;
    QList<Grab> grabs_;
    bool xwayland_ = false;
    bool saidXWayland_ = false;
};

} // namespace brelwick

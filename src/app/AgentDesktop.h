/*
 * Gathers the Linux implementations of the agent's services by value, so that one object creates
 * them in the order listed and destroys them in reverse. It has to be built after the application
 * object, since some members take their arguments from the running program.
 */
#pragma once

#include "agent/AgentTexts.h"
#include "drawing/EyeMark.h"
#include "platform/linux/BootTimer.h"
#include "platform/linux/CanberraSounds.h"
#include "platform/linux/DBusNotifications.h"
#include "platform/linux/DesktopWebLinks.h"
#include "platform/linux/LinuxDesktopShortcuts.h"
#include "platform/linux/LinuxTrayHosts.h"
#include "platform/linux/QtAlerts.h"
#include "platform/linux/SysfsPowerSources.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "platform/linux/X11IdleTime.h"
#include "platform/linux/X11Pointer.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/linux/XdgEmail.h"
#include "settings/PasswordEntryDialog.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace brelwick {

/// The desktop's services that only the agent uses, beside those the lock shares.
struct AgentDesktop {
    SysfsPowerSources sources;
    QtAlerts alerts;
    CanberraSounds sounds;
    // The picture is drawn once, at construction: 64 pixels, fully open, in a fixed dark colour.
    DBusNotifications notifications{QDBusConnection::sessionBus(), AgentTexts::appName,
                                    EyeMark::iconImage(64, 1.0, QColor(0x1c, 0x1c, 0x1e))};
    DesktopWebLinks links;
    PasswordEntryDialog passwordEntry;
    X11IdleTime idle;
    X11Pointer pointer;
    X11GlobalHotKeys hotKeys;
    // applicationFilePath() gives the path of the running executable and needs a live
    // QCoreApplication.
    XdgAutostart loginItems{QCoreApplication::applicationFilePath()};
    XdgEmail mail;
    LinuxTrayHosts trays;
    LinuxDesktopShortcuts desktopShortcuts;
    BootTimer awakeTimer;
};

} // namespace brelwick

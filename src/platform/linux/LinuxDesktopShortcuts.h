#pragma once

#include "platform/DesktopShortcuts.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace brelwick {

/// The running desktop's key combinations: GNOME's from GSettings (window manager, media
/// keys, shell), Plasma's from kglobalshortcutsrc, Xfce's from its xfconf channel file.
/// Any other desktop, or one whose settings cannot be read, answers the common defaults
/// of the three.
class LinuxDesktopShortcuts final : public DesktopShortcuts {
public:
    /// Where each desktop keeps its settings; empty members take the session's own.
    struct Places {
        /// As in XDG_CURRENT_DESKTOP.
        QString desktop;
        QString configHome;
        QStringList configDirs;
        /// With schemaDir set only the schemas compiled there are seen, and with keyfile
        /// the values come from that file instead of the desktop's settings store.
        QString schemaDir;
        QString keyfile;
    };

    LinuxDesktopShortcuts();
    explicit LinuxDesktopShortcuts(Places places);

    QList<DesktopShortcut> shortcuts() const override;

    /// The common defaults of GNOME, Plasma and Xfce.
    static QList<DesktopShortcut> defaults();

    /// Each reader gives nothing when its desktop's settings are not there.
    static std::optional<QList<DesktopShortcut>> readGSettings(const QString& schemaDir,
                                                               const QString& keyfile);
    static std::optional<QList<DesktopShortcut>> readPlasma(const QString& file);
    static std::optional<QList<DesktopShortcut>> readXfce(const QString& file);

    /// A combination in GTK's accelerator form ("<Primary><Alt>t") or Qt's portable form
    /// ("Meta+Ctrl+L") as a key code and Carbon mask; nothing for keys no shortcut can hold.
    static std::optional<DesktopShortcut> fromAccelerator(const QString& text,
                                                          DesktopAction action);
    static std::optional<DesktopShortcut> fromPortable(const QString& text, DesktopAction action);

private:
    Places places_;
};

} // namespace brelwick

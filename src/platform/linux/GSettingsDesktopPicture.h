#pragma once

#include "platform/linux/DesktopPictureSource.h"

#include <QStringList>

namespace brelwick {

/// The background of GNOME, Cinnamon and MATE, read through GSettings. Schemas are looked
/// up before use, so a machine without them answers "not available" instead of aborting.
class GSettingsDesktopPicture final : public DesktopPictureSource {
public:
    /// desktop as in XDG_CURRENT_DESKTOP orders the schemas. With schemaDir set only the
    /// schemas compiled there are seen, and with keyfile the values come from that file
    /// instead of the desktop's settings store.
    explicit GSettingsDesktopPicture(QString desktop, QString schemaDir = {}, QString keyfile = {});

    bool isAvailable() const override;
    std::optional<QString> picture(const ScreenRef& screen) const override;

    /// The picture a GNOME background slideshow (XML) shows first; nothing if unreadable.
    static std::optional<QString> slideshowPicture(const QString& xmlFile);

private:
    std::optional<QString> read(const QString& schema, const QString& key) const;
    bool prefersDark() const;

    QStringList order_;
    QString schemaDir_;
    QString keyfile_;
};

} // namespace brelwick

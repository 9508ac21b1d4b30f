#pragma once

#include "platform/LoginItems.h"

#include <QByteArray>
#include <QStringList>

namespace brelwick {

/// The login item as an XDG autostart entry, $XDG_CONFIG_HOME/autostart/brelwick.desktop.
/// The session starts it unless the entry says Hidden=true (or GNOME's
/// X-GNOME-Autostart-enabled=false); switching off removes our entry.
class XdgAutostart final : public LoginItems {
public:
    /// program: the absolute path of the binary the session should start.
    explicit XdgAutostart(QString program);

    bool enabled() const override;
    bool enable(QString* error) override;
    bool disable(QString* error) override;

    static QString entryPath();
    /// The entry this program writes.
    QByteArray entry() const;
    /// One argument of an Exec line, quoted and escaped as desktop entries need.
    static QString execArgument(const QString& argument);
    /// The arguments an Exec value stands for: the string's escapes undone, then quoting;
    /// field codes such as %U dropped, "%%" a percent sign.
    static QStringList execArguments(const QString& value);
    /// Whether the text of an entry (any encoding) lets the session start it, and what it
    /// starts is the agent of program.
    static bool entryStarts(const QByteArray& text, const QString& program);

private:
    QString program_;
};

} // namespace brelwick

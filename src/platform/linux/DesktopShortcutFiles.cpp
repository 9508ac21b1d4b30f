/*
 * Turns the shortcut settings that Plasma and Xfce keep on disk into one list of DesktopShortcut.
 * Each reader loads its file through readFile, picks the entries apart and asks a table function
 * which DesktopAction an entry stands for. Entries without an action are dropped; for the rest
 * fromPortable (Plasma) or fromAccelerator (Xfce) reads the key combination and may refuse it too.
 * A file that could not be read gives nullopt, while a readable one with no known shortcut gives
 * an empty list, so a caller can tell the two apart.
 */
#include "platform/RegularFile.h"
#include "platform/linux/LinuxDesktopShortcuts.h"

#include <QMap>
#include <QXmlStreamReader>

namespace brelwick {

namespace {

using A = DesktopAction;
// 1 << 20 is 1,048,576 bytes, the limit handed to RegularFile::read.
constexpr qint64 kCap = 1 << 20;

// A status other than Read becomes nullopt, which both readers pass on to their caller.
std::optional<QByteArray> readFile(const QString& path) {
    RegularFile file = RegularFile::read(path, kCap);
    if (file.status != RegularFile::Status::Read)
        return std::nullopt;
    // The explicit move matters: returning a member of a local object would otherwise copy it.
    return std::move(file.bytes);
}

// Plasma: "[group]" then "Action=active shortcuts,default shortcuts,friendly name", the
// shortcuts of a field apart by tabs, written "\t"; Plasma 6 writes only the first field.

std::optional<DesktopAction> plasmaAction(const QString& group, const QString& key,
                                          const QString& friendly) {
    const auto is = [&key](const char* name) { return key == QLatin1String(name); };
    const auto starts = [&key](const char* name) { return key.startsWith(QLatin1String(name)); };
    if (group == QLatin1String("ksmserver")) {
        if (is("Lock Session"))
            return A::Lock;
        if (starts("Log Out"))
            return A::Logout;
    } else if (group == QLatin1String("kwin")) {
        // The prefix also takes in variants such as "Walk Through Windows (Reverse)".
        if (starts("Walk Through Windows"))
            return A::SwitchWindows;
        if (is("Window Close"))
            return A::CloseWindow;
        if (is("Window Maximize"))
            return A::Maximize;
        if (is("Window Minimize"))
            return A::Minimize;
        if (is("Window Fullscreen"))
            return A::Fullscreen;
        if (is("Window Operations Menu"))
            return A::WindowMenu;
        if (is("Show Desktop"))
            return A::ShowDesktop;
        if (is("Overview") || starts("Expose") || is("Grid View"))
            return A::Overview;
        if (starts("Switch") && key.contains(QLatin1String("Desktop")))
            return A::Workspace;
        // "Window to Desktop 2" moves a window, whereas "Window On All Desktops" must not count as
        // a move, so it falls through to nullopt.
        if (starts("Window") && key.contains(QLatin1String("Desktop")) &&
            !key.contains(QLatin1String("All Desktops")))
            return A::MoveToWorkspace;
    } else if (group == QLatin1String("plasmashell")) {
        if (starts("activate task manager entry"))
            return A::Launcher;
        // The friendly name is empty when the value has fewer than three fields, so the key is
        // tried as well.
        if (friendly.contains(QLatin1String("Application Launcher")) ||
            is("activate application launcher"))
            return A::AppMenu;
        if (is("show dashboard"))
            return A::ShowDesktop;
    } else if (group == QLatin1String("KDE Keyboard Layout Switcher")) {
        if (starts("Switch to Next Keyboard Layout"))
            return A::InputSource;
    } else if (group == QLatin1String("org.kde.spectacle.desktop")) {
        // Whatever the key, this group ends here, "_launch" included, so it does not reach the
        // branch below.
        return starts("Record") ? A::ScreenRecording : A::Screenshot;
    } else if (is("_launch")) {
        if (group == QLatin1String("org.kde.krunner.desktop"))
            return A::RunDialog;
        if (group == QLatin1String("org.kde.konsole.desktop"))
            return A::Terminal;
        if (group == QLatin1String("org.kde.dolphin.desktop"))
            return A::FileManager;
    }
    return std::nullopt;
}

/// The comma-separated fields of a value, with KConfig's escapes undone.
QStringList plasmaFields(const QString& value) {
    // Starting with one empty field keeps the result from ever being empty, so readPlasma may call
    // first() even for "key=".
    QStringList fields{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u',') {
            fields << QString();
        } else if (c == u'\\' && i + 1 < value.size()) {
            // Consuming the escaped character here keeps an escaped comma from splitting: "a\,b,c"
            // gives "a,b" and "c". A lone backslash at the very end has nothing to escape and is
            // kept as it is.
            const QChar next = value[++i];
            fields.last() += next == u't' ? QChar(u'\t') : next == u's' ? QChar(u' ') : next;
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

// Xfce: the channel's "commands" (program run) and "xfwm4" (window manager action)
// properties, each with a "default" set and, once the user changed any, a "custom" one
// that replaces it. Every set maps an accelerator to its command or action.

std::optional<DesktopAction> xfceCommand(const QString& command) {
    // Substring tests allow for a path before the program name and arguments after it. The first
    // hit wins, so the order of the tests counts when a command holds two of the names.
    const auto has = [&command](const char* part) { return command.contains(QLatin1String(part)); };
    if (has("xflock4"))
        return A::Lock;
    if (has("xfce4-session-logout"))
        return A::Logout;
    if (has("TerminalEmulator") || has("xfce4-terminal") || has("x-terminal-emulator"))
        return A::Terminal;
    if (has("xfce4-appfinder"))
        return A::RunDialog;
    if (has("xfce4-screenshooter"))
        return A::Screenshot;
    if (has("FileManager") || has("thunar"))
        return A::FileManager;
    if (has("xfce4-popup-whiskermenu") || has("xfce4-popup-applicationsmenu"))
        return A::AppMenu;
    return std::nullopt;
}

std::optional<DesktopAction> xfwmAction(const QString& action) {
    const auto is = [&action](const char* name) { return action == QLatin1String(name); };
    if (is("cycle_windows_key") || is("cycle_reverse_windows_key") || is("switch_window_key"))
        return A::SwitchWindows;
    if (is("switch_application_key"))
        return A::SwitchApps;
    if (is("close_window_key"))
        return A::CloseWindow;
    if (is("hide_window_key"))
        return A::Minimize;
    if (is("maximize_window_key"))
        return A::Maximize;
    if (is("fullscreen_key"))
        return A::Fullscreen;
    if (is("show_desktop_key"))
        return A::ShowDesktop;
    if (is("popup_menu_key"))
        return A::WindowMenu;
    // "move_window_workspace_3_key" gives MoveToWorkspace and "workspace_3_key" gives Workspace.
    if (action.contains(QLatin1String("workspace")))
        return action.startsWith(QLatin1String("move_window")) ? A::MoveToWorkspace : A::Workspace;
    return std::nullopt;
}

} // namespace

// Goes line by line and remembers the latest group header, because a key is looked up together
// with its group. Under [ksmserver], "Lock Session=Meta+L\tScreensaver,Meta+L,Lock Session" offers
// two shortcuts, Meta+L and Screensaver, both for Lock.
std::optional<QList<DesktopShortcut>> LinuxDesktopShortcuts::readPlasma(const QString& path) {
    const std::optional<QByteArray> bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    QList<DesktopShortcut> found;
    QString group;
    for (const QByteArray& raw : bytes->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // "[services][org.kde.konsole.desktop]": the innermost group names it.
            group = line.mid(line.lastIndexOf(u'[') + 1).chopped(1);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // -1 means there is no equals sign and 0 an empty key; neither is an entry.
        if (equals <= 0 || line.startsWith(u'#'))
            continue;
        const QString key = line.left(equals).trimmed();
        const QStringList fields = plasmaFields(line.mid(equals + 1));
        const auto action = plasmaAction(group, key, fields.value(2));
        if (!action)
            continue;
        // The defaults in the second field are not consulted, so an action whose active field is
        // empty adds nothing.
        for (const QString& shortcut : fields.first().split(u'\t', Qt::SkipEmptyParts))
            if (const auto read = fromPortable(shortcut, *action))
                found.append(*read);
    }
    return found;
}

// Collects the sets of the whole file first and chooses between default and custom afterwards, so
// their order in the file does not matter.
std::optional<QList<DesktopShortcut>> LinuxDesktopShortcuts::readXfce(const QString& path) {
    const std::optional<QByteArray> bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    struct Binding {
        QString accelerator;
        QString value;
    };
    // "commands/default", "xfwm4/custom"... -> its bindings, in file order.
    QMap<QString, QList<Binding>> sets;
    // Names of the property elements now open, outermost first. The length is the depth: 2 is a
    // set, 3 a binding inside it. A self-closed property still reports a start and an end, so
    // pushes and pops stay balanced.
    QStringList nesting;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            nesting << attributes.value(QLatin1String("name")).toString();
            const QString set = nesting.mid(0, 2).join(u'/');
            // Touching the map creates the entry even for a set without bindings, so an empty
            // "custom" set still replaces the default one below. Deeper properties and those of
            // another type than string are passed over.
            if (nesting.size() == 2)
                sets[set];
            else if (nesting.size() == 3 && attributes.value(QLatin1String("type")) == u"string")
                sets[set].append(
                    {nesting.last(), attributes.value(QLatin1String("value")).toString()});
        } else if (xml.isEndElement() && xml.name() == QLatin1String("property") &&
                   !nesting.isEmpty()) {
            nesting.removeLast();
        }
    }
    // atEnd() is also true after a parse error, so a cut-off file leaves the loop like a complete
    // one; bindings gathered until then are discarded.
    if (xml.hasError())
        return std::nullopt;

    QList<DesktopShortcut> found;
    for (const char* part : {"commands", "xfwm4"}) {
        const QString custom = QLatin1String(part) + QStringLiteral("/custom");
        const QString chosen =
            sets.contains(custom) ? custom : QLatin1String(part) + QStringLiteral("/default");
        const bool commands = qstrcmp(part, "commands") == 0;
        // When the file holds neither set, value() gives an empty list and the part adds nothing.
        for (const Binding& binding : sets.value(chosen)) {
            const auto action = commands ? xfceCommand(binding.value) : xfwmAction(binding.value);
            if (!action)
                continue;
            if (const auto read = fromAccelerator(binding.accelerator, *action))
                found.append(*read);
        }
    }
    return found;
}

} // namespace brelwick

/*
 * Reports the key combinations the running desktop uses, as stored key codes with modifier masks.
 * shortcuts() sorts the desktop name into a kind of record, tries the reader for that kind, and
 * answers defaults() when the reader gives nothing. fromAccelerator() and fromPortable() each turn
 * one written combination into such an entry, or into nothing when a part of it has no stored
 * equivalent. The places to read are settled at construction, while the settings themselves are
 * read again on each call of shortcuts().
 */
#include "platform/linux/LinuxDesktopShortcuts.h"

#include "platform/KeyCodeMap.h"
#include "platform/ModifierMask.h"
#include "platform/linux/X11Keysyms.h"

#include <QDir>
#include <QKeySequence>
#include <QLoggingCategory>
#include <X11/Xlib.h>

namespace brelwick {

Q_LOGGING_CATEGORY(lcDesktopKeys, "brelwick.shortcuts.desktop")

namespace {

constexpr quint32 kCtrl = ModifierMask::control, kAlt = ModifierMask::alt,
                  kShift = ModifierMask::shift, kSuper = ModifierMask::super;
const char* const kXfceFile = "xfce4/xfconf/xfce-perchannel-xml/xfce4-keyboard-shortcuts.xml";

QString defaultConfigHome() {
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    return home.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : home;
}

// Directories keep their order from the variable, which makes the earlier ones win in the Xfce
// search.
QStringList defaultConfigDirs() {
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

/// Which desktop's record to read; nothing for desktops that keep none we know.
enum class Record { GSettings, Plasma, Xfce, Other };

// The name is a colon-separated list and whole entries are compared: "ubuntu:GNOME" becomes UBUNTU
// and GNOME, and the second selects GSettings. KDE and XFCE are tested first, so they win over a
// GNOME-like name in the same list.
Record recordOf(const QString& desktop) {
    const QStringList names = desktop.toUpper().split(u':', Qt::SkipEmptyParts);
    if (names.contains(QLatin1String("KDE")))
        return Record::Plasma;
    if (names.contains(QLatin1String("XFCE")))
        return Record::Xfce;
    for (const char* gnome : {"GNOME", "UNITY", "BUDGIE", "POP"})
        if (names.contains(QLatin1String(gnome)))
            return Record::GSettings;
    return Record::Other;
}

/// Says once per answer kind where the combinations come from.
void say(const QString& where) {
    // Only the latest source is remembered: repeated calls stay quiet, but going from a file to
    // the default table and back logs each change.
    static QString last;
    if (where != last)
        qCInfo(lcDesktopKeys) << "desktop shortcuts from" << where;
    last = where;
}

} // namespace

// The empty members are passed on for the other constructor to fill in.
LinuxDesktopShortcuts::LinuxDesktopShortcuts()
    : LinuxDesktopShortcuts(Places{qEnvironmentVariable("XDG_CURRENT_DESKTOP"), {}, {}, {}, {}}) {}

LinuxDesktopShortcuts::LinuxDesktopShortcuts(Places places) : places_(std::move(places)) {
    // Only the config places get a default here. An empty schemaDir or keyfile stays empty and
    // reaches readGSettings() like that.
    if (places_.configHome.isEmpty())
        places_.configHome = defaultConfigHome();
    if (places_.configDirs.isEmpty())
        places_.configDirs = defaultConfigDirs();
}

QList<DesktopShortcut> LinuxDesktopShortcuts::shortcuts() const {
    // Only the running desktop's own record: GNOME's schemas are installed under many others.
    switch (recordOf(places_.desktop)) {
    case Record::GSettings:
        // A list that was read is returned as it is, even if empty; the defaults are never mixed
        // into it. Only a reader that gives nothing leads on to the default table.
        if (auto read = readGSettings(places_.schemaDir, places_.keyfile)) {
            say(QStringLiteral("GSettings"));
            return *read;
        }
        break;
    case Record::Plasma: {
        const QString file = places_.configHome + QStringLiteral("/kglobalshortcutsrc");
        if (auto read = readPlasma(file)) {
            say(file);
            return *read;
        }
        break;
    }
    case Record::Xfce:
        // xfconf reads the user's channel, else the system's default one.
        for (const QString& dir : QStringList{places_.configHome} + places_.configDirs) {
            const QString file = dir + u'/' + QLatin1String(kXfceFile);
            // The first file that can be read answers alone. A system file further down the list
            // adds nothing to the user's.
            if (auto read = readXfce(file)) {
                say(file);
                return *read;
            }
        }
        break;
    case Record::Other:
        break;
    }
    say(QStringLiteral("the default table"));
    return defaults();
}

std::optional<DesktopShortcut> LinuxDesktopShortcuts::fromAccelerator(const QString& text,
                                                                      DesktopAction action) {
    // Modifiers are peeled off the front one by one. For "<Primary><Alt>t" the first '>' is at 8,
    // so the name is the 7 characters from 1, "primary", and "<Alt>t" remains; the next round
    // leaves "t" with control and alt set. Since the bits are ORed, a modifier named twice does no
    // harm.
    quint32 mods = 0;
    QString rest = text.trimmed();
    while (rest.startsWith(u'<')) {
        const qsizetype end = rest.indexOf(u'>');
        // A '<' that is never closed makes the whole text invalid, and no partial result is given.
        if (end < 0)
            return std::nullopt;
        const QString name = rest.mid(1, end - 1).toLower();
        rest = rest.mid(end + 1);
        if (name == QLatin1String("primary") || name == QLatin1String("control") ||
            name == QLatin1String("ctrl") || name == QLatin1String("ctl"))
            mods |= kCtrl;
        else if (name == QLatin1String("alt") || name == QLatin1String("mod1"))
            mods |= kAlt;
        else if (name == QLatin1String("shift") || name == QLatin1String("shft"))
            mods |= kShift;
        else if (name == QLatin1String("super") || name == QLatin1String("mod4"))
            mods |= kSuper;
        else
            return std::nullopt; // Hyper, Meta and the like: no stored mask holds them
    }
    // Modifiers without a key, such as "<Super>", are no combination this can hold.
    if (rest.isEmpty())
        return std::nullopt;
    // The window manager's name for the key above Tab, whatever the layout puts there.
    const quint32 keysym = rest == QLatin1String("Above_Tab")
                               ? quint32('`')
                               : quint32(XStringToKeysym(rest.toLatin1().constData()));
    // XStringToKeysym answers 0 (NoSymbol) for a name it doesn't know, and that must not be looked
    // up as a key. The '`' above works as a keysym because Latin-1 keysyms equal their character
    // codes.
    const std::optional<quint32> code = keysym ? X11Keysyms::fromKeysym(keysym) : std::nullopt;
    if (!code)
        return std::nullopt;
    return DesktopShortcut{*code, mods, action};
}

std::optional<DesktopShortcut> LinuxDesktopShortcuts::fromPortable(const QString& text,
                                                                   DesktopAction action) {
    const QKeySequence sequence =
        QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    // A sequence can hold several key presses in a row, as in "Ctrl+K, Ctrl+C", which one code and
    // mask can't express. Empty text has a count of 0 and ends here too.
    if (sequence.count() != 1)
        return std::nullopt;
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // The keypad modifier goes to the key lookup as a flag because it belongs to which key is
    // meant.
    const std::optional<quint32> code =
        KeyCodeMap::fromQtKey(combination.key(), modifiers & Qt::KeypadModifier);
    // Text can parse to one combination whose key Qt doesn't recognise; such an entry is refused
    // whatever the lookup gave.
    if (!code || combination.key() == Qt::Key_unknown)
        return std::nullopt;
    return DesktopShortcut{*code, KeyCodeMap::modsFromQt(modifiers), action};
}

// Builds a new list on each call. An action may have several rows, since the desktops differ in
// their keys and reversed switching with Shift is a combination of its own.
QList<DesktopShortcut> LinuxDesktopShortcuts::defaults() {
    using A = DesktopAction;
    // Key codes: the stored ones (A = 0, L = 37, Tab = 48, F1 = 122, Left = 123 ...).
    constexpr quint32 kL = 37, kT = 17, kD = 2, kS = 1, kA = 0, kE = 14, kH = 4, kV = 9, kM = 46,
                      kN = 45, kW = 13, kR = 15, kSpace = 49, kTab = 48, kGrave = 50, kEscape = 53,
                      kDelete = 117, kPageUp = 116, kPageDown = 121, kHome = 115, kEnd = 119,
                      kLeft = 123, kRight = 124, kDown = 125, kUp = 126, kF1 = 122, kF2 = 120,
                      kF3 = 99, kF4 = 118, kF9 = 101, kF10 = 109;
    QList<DesktopShortcut> rows{
        {kL, kSuper, A::Lock},
        {kL, kCtrl | kAlt, A::Lock},
        {kDelete, kCtrl | kAlt, A::Logout},
        {kT, kCtrl | kAlt, A::Terminal},
        {kF2, kAlt, A::RunDialog},
        {kF3, kAlt, A::RunDialog},
        {kS, kSuper, A::Overview},
        {kW, kSuper, A::Overview},
        {kA, kSuper, A::AppMenu},
        {kF1, kAlt, A::AppMenu},
        {kTab, kSuper, A::SwitchApps},
        {kTab, kSuper | kShift, A::SwitchApps},
        {kTab, kAlt, A::SwitchWindows},
        {kTab, kAlt | kShift, A::SwitchWindows},
        {kGrave, kAlt, A::SwitchWindows},
        {kGrave, kAlt | kShift, A::SwitchWindows},
        {kEscape, kAlt, A::SwitchWindows},
        {kEscape, kAlt | kShift, A::SwitchWindows},
        {kSpace, kSuper, A::InputSource},
        {kSpace, kSuper | kShift, A::InputSource},
        {kS, kSuper | kShift, A::Screenshot},
        {kR, kCtrl | kAlt | kShift, A::ScreenRecording},
        {kPageUp, kSuper, A::Workspace},
        {kPageDown, kSuper, A::Workspace},
        {kHome, kSuper, A::Workspace},
        {kEnd, kSuper, A::Workspace},
        {kLeft, kSuper | kAlt, A::Workspace},
        {kRight, kSuper | kAlt, A::Workspace},
        {kLeft, kCtrl | kSuper, A::Workspace},
        {kRight, kCtrl | kSuper, A::Workspace},
        {kPageUp, kSuper | kShift, A::MoveToWorkspace},
        {kPageDown, kSuper | kShift, A::MoveToWorkspace},
        {kD, kSuper, A::ShowDesktop},
        {kD, kCtrl | kAlt, A::ShowDesktop},
        {kF4, kAlt, A::CloseWindow},
        {kH, kSuper, A::Minimize},
        {kF9, kAlt, A::Minimize},
        {kUp, kSuper, A::Maximize},
        {kF10, kAlt, A::Maximize},
        {kSpace, kAlt, A::WindowMenu},
        {kE, kSuper, A::FileManager},
        {kV, kSuper, A::Notifications},
        {kM, kSuper, A::Notifications},
        {kN, kSuper, A::Notifications},
    };
    // Each arrow gives two rows: Ctrl+Alt+Left, code 123, switches the workspace, and the same
    // with Shift moves to one. The four arrows add eight rows.
    for (quint32 arrow : {kLeft, kRight, kUp, kDown}) {
        rows.append({arrow, kCtrl | kAlt, A::Workspace});
        rows.append({arrow, kCtrl | kAlt | kShift, A::MoveToWorkspace});
    }
    // Listed one by one because the codes aren't consecutive: F1 is 122, F2 120, F3 99 and F4 118.
    for (quint32 f : {kF1, kF2, kF3, kF4})
        rows.append({f, kCtrl, A::Workspace});
    // Super and a digit: the dock's or task bar's n-th program.
    for (quint32 digit : {18, 19, 20, 21, 23, 22, 26, 28, 25})
        rows.append({digit, kSuper, A::Launcher});
    return rows;
}

} // namespace brelwick

/*
 * Converts a key code and modifier mask to and from key events, JSON and display text. Input
 * enters through fromEvent or fromJson, which return nothing when it is unusable. Text is built
 * from keys, which puts modifierNames before keyLabel, and keyLabel falls back on keyName for keys
 * without a word of their own. No state is kept between calls, so they may come in any order.
 */
#include "prefs/Shortcut.h"

#include "platform/KeyCodeMap.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace brelwick {
namespace {

struct KeyName {
    quint32 code;
    const char16_t* name;
};

// clang-format off
constexpr std::array<KeyName, 66> keyNames{{
    {0, u"A"},     {1, u"S"},     {2, u"D"},     {3, u"F"},     {4, u"H"},     {5, u"G"},
    {6, u"Z"},     {7, u"X"},     {8, u"C"},     {9, u"V"},     {11, u"B"},    {12, u"Q"},
    {13, u"W"},    {14, u"E"},    {15, u"R"},    {16, u"Y"},    {17, u"T"},    {31, u"O"},
    {32, u"U"},    {34, u"I"},    {35, u"P"},    {37, u"L"},    {38, u"J"},    {40, u"K"},
    {45, u"N"},    {46, u"M"},    {18, u"1"},    {19, u"2"},    {20, u"3"},    {21, u"4"},
    {22, u"6"},    {23, u"5"},    {25, u"9"},    {26, u"7"},    {28, u"8"},    {29, u"0"},
    {24, u"="},    {27, u"-"},    {30, u"]"},    {33, u"["},    {39, u"'"},    {41, u";"},
    {42, u"\\"},   {43, u","},    {44, u"/"},    {47, u"."},    {50, u"`"},    {49, u"Space"},
    {36, u"↩"},    {48, u"⇥"},    {123, u"←"},   {124, u"→"},   {125, u"↓"},   {126, u"↑"},
    {122, u"F1"},  {120, u"F2"},  {99, u"F3"},   {118, u"F4"},  {96, u"F5"},   {97, u"F6"},
    {98, u"F7"},   {100, u"F8"},  {101, u"F9"},  {109, u"F10"}, {103, u"F11"}, {111, u"F12"},
}};
// clang-format on

constexpr std::array<quint32, 12> bareKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};

// Each member must be a whole number that fits 32 unsigned bits.
std::optional<quint32> member(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    // A missing member reads as undefined, so it is refused here along with strings, null and
    // booleans.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast because converting an out-of-range double to quint32 is
    // undefined. 4294967295 passes; 4294967296, -1 and 1.5 do not.
    if (!(number >= 0.0 && number <= 4294967295.0) || std::trunc(number) != number)
        return std::nullopt;
    return quint32(number);
}

} // namespace

QString Shortcut::keyName(quint32 keyCode) {
    // The table is not sorted by code, hence the linear scan. A code it lacks still gets a visible
    // name: 200 becomes "#200".
    for (const KeyName& entry : keyNames)
        if (entry.code == keyCode)
            return QString::fromUtf16(entry.name);
    return QLatin1Char('#') + QString::number(keyCode);
}

QString Shortcut::keyLabel(quint32 keyCode) {
    // The codes from 51 down have no entry in keyNames, so without their cases they would show as
    // numbers such as "#51".
    switch (keyCode) {
    case 36:
        return QStringLiteral("Return");
    case 48:
        return QStringLiteral("Tab");
    case 123:
        return QStringLiteral("Left");
    case 124:
        return QStringLiteral("Right");
    case 125:
        return QStringLiteral("Down");
    case 126:
        return QStringLiteral("Up");
    // Keys the other platform leaves unnamed; the desktops' own reserved keys use them.
    case 51:
        return QStringLiteral("Backspace");
    case 53:
        return QStringLiteral("Escape");
    case 114:
        return QStringLiteral("Insert");
    case 115:
        return QStringLiteral("Home");
    case 116:
        return QStringLiteral("Page Up");
    case 117:
        return QStringLiteral("Delete");
    case 119:
        return QStringLiteral("End");
    case 121:
        return QStringLiteral("Page Down");
    default:
        return keyName(keyCode);
    }
}

QStringList Shortcut::modifierNames(quint32 mods) {
    // Command is the Super key here, as for the hot keys.
    QStringList result;
    // The order of these tests is the order of the names, whatever the bits' values: cmdKey |
    // optionKey gives Alt, Super. Other bits in mods are ignored.
    if (mods & controlKey)
        result << QStringLiteral("Ctrl");
    if (mods & optionKey)
        result << QStringLiteral("Alt");
    if (mods & shiftKey)
        result << QStringLiteral("Shift");
    if (mods & cmdKey)
        result << QStringLiteral("Super");
    return result;
}

QString Shortcut::joinKeys(const QStringList& keys) {
    return keys.join(u'+');
}

QStringList Shortcut::keys() const {
    // The key comes last, so a shortcut without modifiers gives a list of one.
    return modifierNames(mods) << keyLabel(keyCode);
}

QString Shortcut::text() const {
    return joinKeys(keys());
}

QString Shortcut::keyEquivalent() const {
    const QString name = keyName(keyCode);
    // Only one-character names qualify: "L" gives "l" and "←" stays as it is, while "Space", "F5"
    // and "#200" give an empty string.
    return name.size() == 1 ? name.toLower() : QString();
}

quint32 Shortcut::menuModifiers() const {
    // Mapped bit by bit, because the menu flags are constants of their own; bits outside the four
    // are dropped.
    quint32 flags = 0;
    if (mods & controlKey)
        flags |= ModifierMask::menuControl;
    if (mods & optionKey)
        flags |= ModifierMask::menuAlt;
    if (mods & shiftKey)
        flags |= ModifierMask::menuShift;
    if (mods & cmdKey)
        flags |= ModifierMask::menuSuper;
    return flags;
}

bool Shortcut::isBareKey(quint32 keyCode) {
    return std::find(bareKeys.begin(), bareKeys.end(), keyCode) != bareKeys.end();
}

std::optional<Shortcut> Shortcut::fromEvent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers flags = event.modifiers();
    const quint32 mask = KeyCodeMap::modsFromQt(flags);

    // Qt names the key after the keysym it produced, so its key is all the event tells.
    const std::optional<quint32> code =
        KeyCodeMap::fromQtKey(event.key(), flags & Qt::KeypadModifier);
    if (!code)
        return std::nullopt;

    // Shift alone is not enough, or typing a capital would count as a shortcut: Shift+A is
    // refused, Ctrl+A passes, and F5 (code 96) passes with an empty mask.
    if (!isBareKey(*code) && (mask & (controlKey | optionKey | cmdKey)) == 0)
        return std::nullopt;
    return Shortcut{*code, mask};
}

QByteArray Shortcut::toJson() const {
    // QJsonValue has no unsigned constructor; qint64 holds every quint32 without loss.
    const QJsonObject object{{QStringLiteral("keyCode"), qint64(keyCode)},
                             {QStringLiteral("mods"), qint64(mods)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Shortcut> Shortcut::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Well-formed JSON whose root is an array is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto keyCode = member(document.object(), "keyCode");
    const auto mods = member(document.object(), "mods");
    // This tests presence, not value: key code 0 is the A key and a mask of 0 is valid.
    if (!keyCode || !mods)
        return std::nullopt;
    return Shortcut{*keyCode, *mods};
}

} // namespace brelwick

#include "agent/KeyTextMenu.h"

#include "platform/KeyCodeMap.h"
#include "prefs/Shortcut.h"

#include <QStyleOptionMenuItem>

namespace brelwick {

QString KeyTextMenu::keyText(QKeyCombination keys) {
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    const quint32 mods = KeyCodeMap::modsFromQt(modifiers);
    const std::optional<quint32> code =
        KeyCodeMap::fromQtKey(keys.key(), modifiers & Qt::KeypadModifier);
    if (code && !Shortcut::keyLabel(*code).startsWith(u'#'))
        return Shortcut{*code, mods}.text();
    // A key no shortcut is recorded with: its name as Qt writes it, among our modifier names.
    return Shortcut::joinKeys(Shortcut::modifierNames(mods)
                              << QKeySequence(keys.key()).toString(QKeySequence::NativeText));
}

void KeyTextMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    // The menu put the combination after a tab.
    const qsizetype tab = option->text.indexOf(u'\t');
    if (!action || action->shortcut().isEmpty() || tab < 0 || action->text().contains(u'\t'))
        return;
    option->text = option->text.left(tab + 1) + keyText(action->shortcut()[0]);
}

} // namespace brelwick

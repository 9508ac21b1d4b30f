#pragma once

#include <QMenu>

namespace brelwick {

/// A menu that writes each item's key combination as the rest of the program does
/// (Shortcut::text, "Ctrl+Super+L"), where Qt would write "Meta+Ctrl+L".
class KeyTextMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;

    /// keys as the menu shows them.
    static QString keyText(QKeyCombination keys);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace brelwick

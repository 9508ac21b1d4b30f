#include "lock/ClearSecureField.h"

#include <QPalette>

namespace brelwick {

ClearSecureField::ClearSecureField(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    // The field lays out every bullet at every keystroke: without a bound, each key costs
    // more than the one before, and an endless paste would freeze the lock.
    setMaxLength(kMaxLength);
    // Nothing of ours is opaque: the pill behind must be redrawn with every keystroke.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (QWidget* superview = parentWidget())
            superview->update();
        update();
    });
}

void ClearSecureField::configure(const QString& placeholder) {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    setFont(font);
    setFrame(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setPlaceholderText(placeholder);
    applyPalette();
}

void ClearSecureField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The style may have touched the palette meanwhile; the caret must stay white.
    applyPalette();
}

void ClearSecureField::applyPalette() {
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, Qt::transparent);
        p.setColor(group, QPalette::Window, Qt::transparent);
        p.setColor(group, QPalette::Text, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.6f));
        p.setColor(group, QPalette::Highlight, QColor::fromRgbF(1, 1, 1, 0.3f));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(p);
}

} // namespace brelwick

#pragma once

#include <QLineEdit>

namespace brelwick {

/// The password field that draws nothing of its own: no border, background or focus
/// ring, white text and caret, bullets for the characters, so the pill behind shows.
class ClearSecureField final : public QLineEdit {
    Q_OBJECT
public:
    /// Longer than any password anyone types; the rest of a longer entry is dropped.
    static constexpr int kMaxLength = 256;

    explicit ClearSecureField(QWidget* parent = nullptr);

    /// Applies the field's look with this placeholder; run at every build of the lock view.
    void configure(const QString& placeholder);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void applyPalette();
};

} // namespace brelwick

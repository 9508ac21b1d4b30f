#pragma once

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace brelwick {

/// A grouped form: sections of rows on a rounded card, each with an optional header above
/// and footer below. A row's control carries its label as accessible name.
class PaneForm final : public QScrollArea {
    Q_OBJECT
public:
    explicit PaneForm(QWidget* parent = nullptr);

    /// Starts a section; header (if any) stands above its card.
    void beginSection(QWidget* header = nullptr);
    /// A row: the label on the left, control on the right. Returns the row as placed
    /// (hiding it hides its separator too).
    QWidget* addRow(const QString& label, QWidget* control);
    /// A row of its own making, across the card.
    QWidget* addRow(QWidget* row);
    /// The text under the current section's card, in the secondary colour.
    QLabel* setFooter(const QString& text);
    /// Secondary text, as the footers and notes use.
    static QLabel* secondaryLabel(const QString& text, QWidget* parent = nullptr);

private:
    QWidget* body_;
    QVBoxLayout* column_;
    QWidget* card_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

} // namespace brelwick

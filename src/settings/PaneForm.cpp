/*
 * Lays out a scrolling column of cards, each holding rows parted by thin lines. The column ends in
 * a stretch, and headers, cards and footers are inserted just before it. beginSection() replaces
 * card_ and rows_, so rows and footers go to the newest section and an earlier one cannot be added
 * to afterwards.
 */
#include "settings/PaneForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brelwick {

namespace {

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("rowSeparator"));
    return line;
}

} // namespace

PaneForm::PaneForm(QWidget* parent) : QScrollArea(parent), body_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, so long labels wrap; sideways scrolling is
    // switched off below.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(20, 8, 20, 8);
    column_->setSpacing(4);
    // Has to stay the last item: the insert positions are counted back from it, and it pushes
    // short forms to the top.
    column_->addStretch(1);
    setWidget(body_);
}

void PaneForm::beginSection(QWidget* header) {
    const int at = column_->count() - 1; // before the stretch
    // Runs through the insert positions. On a new form the header goes to 0 and the card to 1;
    // after a header, card and footer, the gap goes to 3, the next header to 4 and its card to 5.
    int next = at;
    if (card_)
        column_->insertSpacing(next++, 6);
    if (header)
        column_->insertWidget(next++, header);
    card_ = new QFrame(body_);
    card_->setObjectName(QStringLiteral("section"));
    // The selectors match object names, so renaming "section" or "rowSeparator" in the code loses
    // the styling.
    card_->setStyleSheet(QStringLiteral(
        "QFrame#section { background: palette(base); border: 1px solid palette(midlight);"
        " border-radius: 8px; } QFrame#rowSeparator { color: palette(midlight); }"));
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(12, 4, 12, 4);
    rows_->setSpacing(4);
    column_->insertWidget(next, card_);
}

QWidget* PaneForm::addRow(const QString& label, QWidget* control) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    text->setBuddy(control);
    control->setAccessibleName(label);
    line->addWidget(text, 1, Qt::AlignVCenter);
    line->addWidget(control, 0, Qt::AlignVCenter);
    return addRow(row);
}

QWidget* PaneForm::addRow(QWidget* row) {
    // A row added before any section opens one without a header.
    if (!rows_)
        beginSection();
    // The wrapper holds the separator and the row together. The first row gets no separator, so
    // three rows have two.
    auto* placed = new QWidget(card_);
    auto* stack = new QVBoxLayout(placed);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    if (rows_->count() > 0)
        stack->addWidget(separator(placed));
    stack->addWidget(row);
    rows_->addWidget(placed);
    return placed;
}

QLabel* PaneForm::setFooter(const QString& text) {
    QLabel* footer = secondaryLabel(text, body_);
    footer->setContentsMargins(4, 0, 4, 0);
    column_->insertWidget(column_->count() - 1, footer);
    return footer;
}

QLabel* PaneForm::secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    QColor secondary = palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.55);
    palette.setColor(QPalette::WindowText, secondary);
    label->setPalette(palette);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

} // namespace brelwick

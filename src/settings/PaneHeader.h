#pragma once

#include <QColor>
#include <QWidget>

namespace brelwick {

/// The coloured badge and title above a pane's sections.
class PaneHeader final : public QWidget {
    Q_OBJECT
public:
    PaneHeader(QString title, QString symbol, QColor color, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString symbol() const { return symbol_; }
    QColor color() const { return color_; }

private:
    QString title_;
    QString symbol_;
    QColor color_;
};

} // namespace brelwick

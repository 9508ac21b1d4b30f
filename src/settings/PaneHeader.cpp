/*
 * Shows a pane's title beside a small coloured square with a white symbol in it. The header keeps
 * the title, symbol and colour for its accessors and hands copies of the last two to the badge,
 * which paints itself.
 */
#include "settings/PaneHeader.h"

#include "settings/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace brelwick {

namespace {

/// The symbol in white on a 24-point rounded square of the pane's colour.
class Badge final : public QWidget {
public:
    Badge(QString symbol, QColor color, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), color_(std::move(color)) {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawRoundedRect(rect(), 6, 6);
        // The symbol is requested in device pixels and then marked with the ratio, so it stays
        // sharp: at ratio 2 it is asked for at 30 pixels and covers 15 units. The 4.5 offset
        // centres it, as (24 - 15) / 2.
        const qreal dpr = devicePixelRatioF();
        QPixmap glyph = SymbolIcon::drawn(symbol_, int(15 * dpr), Qt::white);
        glyph.setDevicePixelRatio(dpr);
        p.drawPixmap(QPointF(4.5, 4.5), glyph);
    }

private:
    QString symbol_;
    QColor color_;
};

} // namespace

PaneHeader::PaneHeader(QString title, QString symbol, QColor color, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), symbol_(std::move(symbol)),
      color_(std::move(color)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Reads the members, because the constructor's parameters have been moved from.
    row->addWidget(new Badge(symbol_, color_, this), 0, Qt::AlignVCenter);
    auto* label = new QLabel(title_, this);
    QFont headline = label->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    label->setFont(headline);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

} // namespace brelwick

#include "lock/FingerprintPanel.h"

#include "lock/FingerprintSymbol.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace brelwick {

FingerprintPanel::FingerprintPanel(const QString& reason, QWidget* view, QWidget* keepClear)
    : QWidget(view), reason_(reason), keepClear_(keepClear) {
    setObjectName(QStringLiteral("fingerprintPanel"));
    setAccessibleName(reason);
    // A click on it is a click on the lock view, which already knows a request is pending.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    QFont f = font();
    f.setPixelSize(kTextPixels);
    setFont(f);
    const QFontMetrics metrics(f);
    const int width = std::max(kMinWidth, metrics.horizontalAdvance(reason_) + 2 * kPadding);
    setFixedSize(width, 2 * kPadding + kSymbolSide + kSpacing + metrics.height());

    // The groups of the view move when it is resized and when their texts change.
    if (view)
        view->installEventFilter(this);
    if (keepClear_)
        keepClear_->installEventFilter(this);
    place();
    raise();
    show();
}

bool FingerprintPanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
        place();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FingerprintPanel::place() {
    QWidget* view = parentWidget();
    if (!view)
        return;
    const int x = (view->width() - width()) / 2;
    // Where a system prompt would be, the middle of the screen, unless that reaches down
    // to the pill's group; on a screen too low for both, the pill wins and the panel moves up.
    int y = (view->height() - height()) / 2;
    if (keepClear_ && view->isAncestorOf(keepClear_)) {
        const int limit = keepClear_->mapTo(view, QPoint(0, 0)).y() - kClearance;
        y = std::min(y, limit - height());
    }
    move(x, std::max(0, y));
}

void FingerprintPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(box, QColor::fromRgbF(0, 0, 0, 0.45f));

    const QRectF symbol((width() - kSymbolSide) / 2.0, kPadding, kSymbolSide, kSymbolSide);
    FingerprintSymbol::draw(painter, symbol, QColor::fromRgbF(1, 1, 1, 0.9f));

    painter.setPen(QColor::fromRgbF(1, 1, 1, 1));
    const QRectF text(0, symbol.bottom() + kSpacing, width(), fontMetrics().height());
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, reason_);
}

} // namespace brelwick

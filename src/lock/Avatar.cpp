/*
 * Makes two kinds of round avatar as transparent images: a person symbol and a letter on a pale
 * circle. symbolAvatar() takes the first usable theme icon and otherwise calls drawPerson();
 * initialsAvatar() draws the letter that initial() picks. Both start from canvas(), whose device
 * pixel ratio lets them work in points whatever k is.
 */
#include "lock/LockLook.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <cmath>

namespace brelwick {

namespace {

QImage canvas(qreal points, qreal k) {
    // Rounded up so that no part of a point is cut off: 56 points at 1.3 need 72.8 pixels and get
    // 73. The minimum of 1 is there because a side of 0 gives a null image.
    const int side = qMax(1, int(std::ceil(points * k)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(k);
    return image;
}

// A person cut out of a filled circle, for desktops whose icon theme has no avatar.
void drawPerson(QPainter& painter, const QRectF& r) {
    const qreal u = r.width() / 56.0;
    QPainterPath disc;
    disc.addEllipse(r);
    QPainterPath head;
    head.addEllipse(QPointF(r.center().x(), r.top() + 21.5 * u), 9.5 * u, 9.5 * u);
    QPainterPath body;
    body.addEllipse(QPointF(r.center().x(), r.top() + 52 * u), 19 * u, 15 * u);
    // In units of u the head spans 12 to 31 and the body starts at 37, which leaves a white band
    // of 6 between them. The body runs on to 67, past the disc's end at 56, but subtracting
    // removes only what lies inside the disc.
    painter.fillPath(disc.subtracted(head).subtracted(body), Qt::white);
}

} // namespace

QImage LockLook::symbolAvatar(qreal k) {
    constexpr qreal points = 56;
    QImage image = canvas(points, k);
    const QRectF r(0, 0, points, points);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.9);
    // Symbolic icons are masks and take the white; full-colour ones keep their colours.
    static const char* const names[] = {"avatar-default-symbolic", "avatar-default",
                                        "user-identity"};
    for (const char* name : names) {
        const QIcon icon = QIcon::fromTheme(QLatin1String(name));
        if (icon.isNull())
            continue;
        QPixmap pixmap = icon.pixmap(QSize(int(points), int(points)), k);
        // A theme may know the icon and still deliver no picture for it, so this case moves on to
        // the next name as well.
        if (pixmap.isNull())
            continue;
        if (QLatin1String(name).endsWith(QLatin1String("-symbolic"))) {
            QPainter tint(&pixmap);
            // SourceIn keeps the alpha of the pixmap and replaces its colour, so the icon's shape
            // survives in white.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pixmap.rect(), Qt::white);
        }
        // The source rectangle is in the pixmap's own pixels and the target in points, so whatever
        // size the theme delivered is stretched to the full square.
        painter.drawPixmap(r, pixmap, pixmap.rect());
        return image;
    }
    drawPerson(painter, r);
    return image;
}

QImage LockLook::initialsAvatar(const QString& name, qreal k) {
    QImage image = canvas(112, k);
    const QRectF r(0, 0, 112, 112);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.28f));
    painter.drawEllipse(r);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(50);
    font.setWeight(QFont::Medium);
    const qreal textHeight = QFontMetricsF(font).height();
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Centred by the font's line height, not by the letter's own outline: a height of 60 puts the
    // top at (112 - 60) * 0.5 = 26.
    painter.drawText(QRectF(0, (r.height() - textHeight) * 0.5, r.width(), textHeight),
                     Qt::AlignHCenter | Qt::AlignTop, initial(name));
    return image;
}

// Takes a whole grapheme, so a surrogate pair or a letter with combining marks is not split. A
// name of only spaces and tabs gives an empty string, which leaves the circle bare. Upper case can
// be longer than its source: "ß" becomes "SS".
QString LockLook::initial(const QString& name) {
    qsizetype from = 0, to = name.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(name.at(from)))
        ++from;
    while (to > from && blank(name.at(to - 1)))
        --to;
    const QString trimmed = name.mid(from, to - from);
    if (trimmed.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

} // namespace brelwick

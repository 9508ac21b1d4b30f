// Writes the program's icons for the hicolor theme, drawn by the code that draws
// the tray icon: a scalable SVG, a PNG for each size given, and one-colour
// symbolic SVGs for panels, the open eye and the closed one.
//
//   brelwick-icons OUTDIR APP_ID SIZE...

#include "OutlineDevice.h"
#include "drawing/EyeMark.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <utility>

using namespace brelwick;

namespace {

// Themes recolour a symbolic icon by forcing the fill of every shape, so the
// mark's strokes are handed over as the areas they cover.
void drawSymbolic(QPainter& painter, const QRectF& r, double t) {
    icons::OutlineDevice outlines(r.size().toSize());
    QPainter recorder(&outlines);
    EyeMark::drawIcon(recorder, QRectF(QPointF(0, 0), r.size()), t, Qt::black);
    recorder.end();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(r.topLeft());
    for (const QPainterPath& outline : outlines.outlines())
        painter.fillPath(outline, QColor(0x2e, 0x34, 0x36));
    painter.restore();
}

bool writeSvg(const QString& path, int size, const std::function<void(QPainter&, QRectF)>& draw) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setTitle(QStringLiteral("brelwick"));
    svg.setDescription(QStringLiteral("The eye mark of brelwick"));
    // At 96 dots per inch the millimetres Qt writes come back as `size` CSS pixels.
    svg.setResolution(96);
    svg.setSize(QSize(size, size));
    svg.setViewBox(QRect(0, 0, size, size));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    // Qt writes the painter's font on every group; without an application the
    // default font has no size, and a negative font-size makes readers complain.
    QFont font = painter.font();
    font.setPixelSize(size);
    painter.setFont(font);
    draw(painter, QRectF(0, 0, size, size));
    return painter.end() && QFileInfo(path).size() > 0;
}

bool writePng(const QString& path, int size) {
    return EyeMark::appIconImage(size).save(path, "PNG");
}

QString iconPath(const QString& root, const QString& folder, const QString& name) {
    const QString dir = root + QStringLiteral("/hicolor/") + folder + QStringLiteral("/apps");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

int main(int argc, char** argv) {
    QTextStream err(stderr);
    if (argc < 4) {
        err << "usage: brelwick-icons OUTDIR APP_ID SIZE...\n";
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);

    bool ok = writeSvg(iconPath(root, QStringLiteral("scalable"), id + QStringLiteral(".svg")), 128,
                       EyeMark::drawAppIcon);
    // The tray names these while keep-awake is on and off.
    for (const auto& [suffix, t] : {std::pair{"-symbolic.svg", 1.0}, {"-closed-symbolic.svg", 0.0}})
        ok = writeSvg(iconPath(root, QStringLiteral("symbolic"), id + QLatin1String(suffix)), 16,
                      [t](QPainter& p, const QRectF& r) { drawSymbolic(p, r, t); }) &&
             ok;
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0) {
            err << "brelwick-icons: not a size: " << argv[i] << '\n';
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1").arg(size);
        ok = writePng(iconPath(root, folder, id + QStringLiteral(".png")), size) && ok;
    }
    if (!ok) {
        err << "brelwick-icons: could not write the icons to " << root << '\n';
        return 1;
    }
    return 0;
}

#pragma once

#include <QImage>
#include <QWidget>

namespace brelwick {

/// A screen's picture stretched over the whole view; the root of every lock view.
class WallpaperView : public QWidget {
    Q_OBJECT
public:
    /// Shown where there is no picture (yet).
    static constexpr QRgb kBlank = 0xff0d0d0d;

    explicit WallpaperView(QImage image, QWidget* parent = nullptr);
    const QImage& image() const { return image_; }
    void setImage(QImage image);

Q_SIGNALS:
    /// A click anywhere on the view that no child took.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
};

} // namespace brelwick

#pragma once

#include <QImage>
#include <QWidget>

namespace brelwick {

/// The user's picture in a circle: scaled to fit the square, nothing shown outside the
/// inscribed circle, whatever the picture's size or shape.
class AvatarView final : public QWidget {
    Q_OBJECT
public:
    explicit AvatarView(QImage picture, int side, QWidget* parent = nullptr);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace brelwick

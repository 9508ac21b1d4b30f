#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace brelwick {

/// The rounded, translucent box that holds the password field. It leaves room on both
/// sides so that its shake is not clipped; translationX moves the box and its field.
class PasswordPill final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal translationX READ translationX WRITE setTranslationX)
public:
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 30;
    static constexpr int kInset = 12;
    static constexpr int kShakeRoom = 12;
    /// The shake's key frames in points, evenly spaced over kShakeMs.
    static constexpr qreal kShakeValues[] = {0, -12, 12, -9, 9, -5, 5, 0};
    static constexpr int kShakeMs = 400;

    explicit PasswordPill(QWidget* parent = nullptr);

    /// Puts field into the box: inset from both ends, centred vertically.
    void setField(QWidget* field);
    QWidget* field() const { return field_; }

    qreal translationX() const { return translationX_; }
    void setTranslationX(qreal x);

    /// Starts the shake, replacing one already running.
    void shake();
    /// The running shake, if any.
    QVariantAnimation* shakeAnimation() const { return shake_; }
    /// Shakes started since the pill was made.
    int shakeCount() const { return shakeCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF boxRect() const;
    void placeField();

    QWidget* field_ = nullptr;
    qreal translationX_ = 0;
    QPointer<QVariantAnimation> shake_;
    int shakeCount_ = 0;
};

} // namespace brelwick

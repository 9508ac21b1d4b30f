#pragma once

#include <QStringList>
#include <QWidget>

namespace brelwick {

/// A row of key caps, one per entry of keys, in order; duplicates allowed.
class KeyCaps final : public QWidget {
    Q_OBJECT
public:
    explicit KeyCaps(QStringList keys, QWidget* parent = nullptr);

    const QStringList& keys() const { return keys_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont capFont() const;
    /// Each cap's rectangle, left to right.
    QList<QRectF> caps() const;

    QStringList keys_;
};

} // namespace brelwick

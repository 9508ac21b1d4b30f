#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace brelwick {

/// Stands in for the system's fingerprint prompt, which this desktop does not have: a small
/// dark panel over the lock view with the fingerprint and the reason, shown while a request
/// is pending. It takes no clicks and never covers the group that holds the password pill
/// while there is room above it.
class FingerprintPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSymbolSide = 44;
    static constexpr int kPadding = 20;
    static constexpr int kSpacing = 12;
    static constexpr int kRadius = 14;
    static constexpr int kMinWidth = 200;
    static constexpr int kTextPixels = 13;
    /// Kept between the panel and the widget it must leave clear.
    static constexpr int kClearance = 24;

    /// Shown at once over view, which owns it; keepClear is a widget inside view.
    FingerprintPanel(const QString& reason, QWidget* view, QWidget* keepClear);

    QString reason() const { return reason_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QString reason_;
    QPointer<QWidget> keepClear_;
};

} // namespace brelwick

#pragma once

#include <QAbstractButton>

namespace brelwick {

/// An on/off switch; clicked(bool) is the user's action, setChecked never writes anything.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace brelwick

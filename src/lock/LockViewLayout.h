#pragma once

#include <QLayout>

#include <array>

namespace brelwick {

class PasswordPill;

/// Places the lock view's groups: the top one centred, its content starting a share of the
/// height below the top; the bottom one centred, its content ending a share of the height
/// above the bottom; the fingerprint button beside the pill of the bottom group.
class LockViewLayout final : public QLayout {
public:
    static constexpr qreal kTopShare = 0.07;
    static constexpr qreal kBottomShare = 0.08;
    static constexpr int kButtonGap = 10;

    /// height: the screen's height in points, which the shares are taken of.
    LockViewLayout(QWidget* root, int height);
    ~LockViewLayout() override;

    void setTop(QWidget* group);
    void setBottom(QWidget* group, PasswordPill* pill);
    /// button stands beside the pill, outside the bottom group.
    void setButton(QWidget* button);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    enum Role { top, bottom, button, roles };
    /// The role of the index-th present item; roles when there is none.
    int roleAt(int index) const;
    void place(Role role, QWidget* widget);

    int height_;
    std::array<QLayoutItem*, roles> items_{};
    PasswordPill* pill_ = nullptr;
};

} // namespace brelwick

/*
 * Keeps up to three widgets in slots indexed by role and positions them by hand in setGeometry.
 * The setters go through place, which swaps the item in a slot and invalidates the layout; Qt's
 * index-based calls reach the slots through roleAt, which skips empty ones. The bottom group has
 * to be laid out before the button, because the button's position is read from the pill inside
 * that group.
 */
#include "lock/LockViewLayout.h"

#include "lock/PasswordPill.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace brelwick {
namespace {

QMargins marginsOf(const QLayoutItem* item) {
    const QWidget* w = item->widget();
    return w && w->layout() ? w->layout()->contentsMargins() : QMargins();
}

} // namespace

LockViewLayout::LockViewLayout(QWidget* root, int height) : QLayout(root), height_(height) {
    setContentsMargins(0, 0, 0, 0);
}

LockViewLayout::~LockViewLayout() {
    for (QLayoutItem* item : items_)
        delete item;
}

void LockViewLayout::place(Role role, QWidget* widget) {
    // Deleting the item leaves the widget it wrapped alive: a QWidgetItem does not own its widget.
    // A null widget therefore just empties the slot.
    delete std::exchange(items_[role], nullptr);
    if (widget) {
        addChildWidget(widget);
        items_[role] = new QWidgetItem(widget);
    }
    invalidate();
}

void LockViewLayout::setTop(QWidget* group) {
    place(top, group);
}

void LockViewLayout::setBottom(QWidget* group, PasswordPill* pill) {
    place(bottom, group);
    pill_ = pill;
}

void LockViewLayout::setButton(QWidget* widget) {
    place(button, widget);
}

int LockViewLayout::roleAt(int index) const {
    // The index drops only at filled slots, since && skips the decrement at empty ones. With top
    // and button set and bottom empty, index 1 falls to 0 at top, passes bottom unchanged and
    // returns button. A negative index never matches and ends at roles.
    for (int role = 0; role < roles; ++role)
        if (items_[role] && index-- == 0)
            return role;
    return roles;
}

void LockViewLayout::addItem(QLayoutItem* item) {
    // Only the setters place items: a stray one has no place here.
    delete item;
}

QLayoutItem* LockViewLayout::itemAt(int index) const {
    const int role = roleAt(index);
    return role < roles ? items_[role] : nullptr;
}

QLayoutItem* LockViewLayout::takeAt(int index) {
    const int role = roleAt(index);
    if (role == roles)
        return nullptr;
    if (role == bottom)
        pill_ = nullptr;
    // The slot is emptied without deleting the item, which from here on belongs to the caller.
    return std::exchange(items_[role], nullptr);
}

int LockViewLayout::count() const {
    return int(std::count_if(items_.begin(), items_.end(), [](auto* i) { return i != nullptr; }));
}

Qt::Orientations LockViewLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}

QSize LockViewLayout::sizeHint() const {
    QSize size;
    // Widths take the maximum and heights add up: 200 x 100 over 300 x 80 gives 300 x 180. The
    // button has no part in the hint.
    for (const QLayoutItem* item : {items_[top], items_[bottom]}) {
        if (!item)
            continue;
        const QSize s = item->sizeHint();
        size = QSize(qMax(size.width(), s.width()), size.height() + s.height());
    }
    return size;
}

QSize LockViewLayout::minimumSize() const {
    return QSize(0, 0);
}

void LockViewLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int centreX = rect.x() + rect.width() / 2;
    if (items_[top]) {
        const QSize size = items_[top]->sizeHint();
        // The group's margins leave room for the clock's shadow; its content is what counts.
        const int y = rect.y() + qRound(kTopShare * height_) - marginsOf(items_[top]).top();
        items_[top]->setGeometry(QRect(centreX - size.width() / 2, y, size.width(), size.height()));
    }
    if (items_[bottom]) {
        const QSize size = items_[bottom]->sizeHint();
        const int end = rect.y() + rect.height() - qRound(kBottomShare * height_);
        // With both heights 1000, end is 920; a group 200 high with a bottom margin of 20 gets y =
        // 740 and reaches 940, its content ending at 920.
        const int y = end + marginsOf(items_[bottom]).bottom() - size.height();
        items_[bottom]->setGeometry(
            QRect(centreX - size.width() / 2, y, size.width(), size.height()));
    }
    if (!items_[button] || !items_[bottom] || !pill_ || !parentWidget())
        return;
    // The group lays itself out only once it is shown; the button needs the pill's place now.
    QWidget* group = items_[bottom]->widget();
    if (group->layout())
        group->layout()->setGeometry(group->rect());
    // This is the right end of the box at rest; translationX is left out, so a shake does not
    // shift the button.
    const QPoint pillEnd =
        pill_->mapTo(parentWidget(), QPoint(PasswordPill::kShakeRoom + PasswordPill::kWidth, 0));
    // Set on the widget itself: a hidden button still gets its place.
    QWidget* widget = items_[button]->widget();
    const QSize size = widget->sizeHint().boundedTo(widget->maximumSize());
    // Centred on the pill's height: a button 24 high sits 3 below the pill's top, one 40 high
    // starts 5 above it.
    widget->setGeometry(QRect(pillEnd.x() + kButtonGap,
                              pillEnd.y() + (PasswordPill::kHeight - size.height()) / 2,
                              size.width(), size.height()));
}

} // namespace brelwick

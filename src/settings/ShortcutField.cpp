/*
 * Shows a row that is either the recording capsule or a record button with an optional clear
 * button before it. The row is never patched: rebuild throws it away and makes it anew when the
 * model's recording state or live text changes, or when setValue brings a different value.
 * Clearing and recording only call set, so the row changes its value when the owner answers
 * through setValue.
 */
#include "settings/ShortcutField.h"

#include "prefs/ShortcutRecorderModel.h"
#include "settings/KeyCaps.h"
#include "settings/SettingsTexts.h"
#include "settings/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace brelwick {

namespace {

QColor secondary(const QWidget* w, qreal opacity) {
    QColor c = w->palette().color(QPalette::WindowText);
    // The opacity scales a base of 0.55: 1.0 gives 0.55 for the clear icon, 0.4 gives 0.22 for the
    // outline.
    c.setAlphaF(0.55 * opacity);
    return c;
}

QPushButton* recordingCapsule(const QString& live, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(SettingsTexts::recordingTip);
    // Drawn at 32 pixels but shown at 16, which leaves enough detail for a screen with double
    // pixel density.
    button->setIcon(QIcon(SymbolIcon::drawn(QStringLiteral("keyboard"), 32, Qt::white)));
    button->setIconSize(QSize(16, 16));
    button->setText(live.isEmpty() ? SettingsTexts::recordingPrompt : live + QStringLiteral(" …"));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #ff9500; border: none; border-radius: 13px;"
        " padding: 6px 12px; }"));
    return button;
}

} // namespace

// The model is kept by reference and must outlive the field.
ShortcutField::ShortcutField(std::optional<Shortcut> value, Set set, ShortcutRecorderModel& model,
                             QWidget* parent)
    : QWidget(parent), value_(value), set_(std::move(set)), model_(model),
      row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    connect(&model_, &ShortcutRecorderModel::recordingChanged, this, &ShortcutField::rebuild);
    connect(&model_, &ShortcutRecorderModel::liveChanged, this, &ShortcutField::rebuild);
    // Also covers a model that is already recording when the field is created.
    rebuild();
}

void ShortcutField::setValue(std::optional<Shortcut> value) {
    if (value_ == value)
        return;
    value_ = value;
    rebuild();
}

void ShortcutField::rebuild() {
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    // Hiding comes first because a widget waiting for deleteLater would stay visible beside the
    // new row.
    while (QLayoutItem* item = row_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later: the click that led here may still be running in it.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old buttons are about to be deleted; clearing the pointers makes the accessors return
    // null for whatever the new row lacks.
    capsule_ = nullptr;
    clear_ = nullptr;
    record_ = nullptr;

    if (model_.recording()) {
        capsule_ = recordingCapsule(model_.live(), this);
        connect(capsule_, &QPushButton::clicked, &model_, &ShortcutRecorderModel::stop);
        row_->addWidget(capsule_, 0, Qt::AlignVCenter);
        return;
    }

    if (value_) {
        clear_ = new QToolButton(this);
        clear_->setAutoRaise(true);
        clear_->setCursor(Qt::PointingHandCursor);
        clear_->setToolTip(SettingsTexts::clearTip);
        clear_->setIcon(QIcon(
            SymbolIcon::drawn(QStringLiteral("xmark.circle.fill"), 32, secondary(this, 1.0))));
        clear_->setIconSize(QSize(16, 16));
        clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
        connect(clear_, &QToolButton::clicked, this, [set = set_] {
            if (set)
                set(std::nullopt);
        });
        row_->addWidget(clear_, 0, Qt::AlignVCenter);
    }

    record_ = new QPushButton(this);
    record_->setFlat(true);
    record_->setCursor(Qt::PointingHandCursor);
    record_->setToolTip(SettingsTexts::recordTip);
    auto* inside = new QHBoxLayout(record_);
    inside->setContentsMargins(0, 0, 0, 0);
    if (value_) {
        auto* caps = new KeyCaps(value_->keys(), record_);
        // Lets clicks on the caps fall through to the button that contains them.
        caps->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(caps);
        record_->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
        // A push button takes its size hint from its own text and icon, not from a layout inside
        // it, so without this the caps could be cut off.
        record_->setMinimumSize(caps->sizeHint());
    } else {
        record_->setText(SettingsTexts::setShortcut);
        const QColor outline = secondary(this, 0.4);
        record_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(%1,%2,%3,%4);"
                                              " border-radius: 6px; padding: 5px 10px; }")
                                   .arg(outline.red())
                                   .arg(outline.green())
                                   .arg(outline.blue())
                                   .arg(outline.alphaF()));
    }
    // The recording belongs to the model: the callback holds only what set needs.
    connect(record_, &QPushButton::clicked, this, [this] {
        model_.start([set = set_](Shortcut s) {
            if (set)
                set(s);
        });
    });
    row_->addWidget(record_, 0, Qt::AlignVCenter);
}

} // namespace brelwick

/*
 * Builds the keep-awake settings tab and keeps its controls in step with the preferences and
 * AwakeState. The constructor fills one form in four steps. User actions write a preference or
 * call an action, and change signals bring the resulting value back to the control. showActive and
 * showDuration block the control's signals meanwhile, so a refresh is not mistaken for a user's
 * choice. followStatus decides when the one-second timer for the status line runs.
 */
#include "settings/AwakePane.h"

#include "awake/AwakeState.h"
#include "platform/Clock.h"
#include "prefs/Prefs.h"
#include "prefs/ShortcutRecorderModel.h"
#include "settings/PaneControls.h"
#include "settings/PaneForm.h"
#include "settings/PaneHeader.h"
#include "settings/SettingsTexts.h"
#include "settings/ShortcutField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace brelwick {

int AwakePane::position(int minutes) {
    // The loop leaves out the last entry, which is the fallback for whatever is not found: 60
    // gives position 2, while 45 and 0 both give 7.
    for (int i = 0; i < int(scale.size()) - 1; ++i)
        if (scale[i] == minutes)
            return i;
    return int(scale.size()) - 1;
}

int AwakePane::minutesAt(double value) {
    const double rounded = std::round(value); // halves away from zero
    const int last = int(scale.size()) - 1;
    // Clamped while still a double, so a huge value never reaches the int cast. 2.5 rounds to 3
    // and gives 120 minutes, -1 gives 15, and 9 gives the last entry, 0.
    const int at = rounded <= 0 ? 0 : rounded >= last ? last : int(rounded);
    return scale[at];
}

AwakePane::AwakePane(PaneServices services, QWidget* parent)
    : QWidget(parent), s_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* form = new PaneForm(this);
    column->addWidget(form);
    // These calls append to the same form, so their order is the order of the sections on screen.
    buildStatus(*form);
    buildOptions(*form);
    buildTriggers(*form);
    buildNotifications(*form);
}

void AwakePane::buildStatus(PaneForm& form) {
    form.beginSection(new PaneHeader(SettingsTexts::awakeHeader, QStringLiteral("eye"),
                                     QColor(0x00, 0x7a, 0xff)));
    active_ = new ToggleSwitch;
    form.addRow(SettingsTexts::awakeActive, active_);
    connect(active_, &ToggleSwitch::clicked, this, [this](bool on) {
        const PaneActions& a = s_.actions;
        if (on && a.startAwake)
            a.startAwake(s_.prefs.awakeMinutes());
        else if (!on && a.stopAwake)
            a.stopAwake(true);
        // Refused (low battery) or no agent: the switch goes back to the state as it is.
        showActive(s_.awake.active());
    });

    status_ = PaneForm::secondaryLabel(QString());
    status_->setObjectName(QStringLiteral("statusLine"));
    statusRow_ = form.addRow(status_);
    statusTimer_ = new QTimer(this);
    statusTimer_->setInterval(1000);
    connect(statusTimer_, &QTimer::timeout, this,
            [this] { status_->setText(s_.awake.statusText(s_.clock.monotonic())); });
    connect(&s_.awake, &AwakeState::activeChanged, this, &AwakePane::showActive);
    // The end time can change while keep-awake stays on; then only the text needs renewing, not
    // the switch or the row.
    connect(&s_.awake, &AwakeState::untilChanged, this,
            [this] { status_->setText(s_.awake.statusText(s_.clock.monotonic())); });
    // Shows the current state, since the signals report only later changes. It has to follow the
    // creation of the label, its row and the timer, which showActive and followStatus use without
    // a null check.
    showActive(s_.awake.active());

    // The idle lock keeps the display on by itself, which the switch above does not show.
    idleNote_ = PaneForm::secondaryLabel(QString());
    idleNote_->setObjectName(QStringLiteral("idleNote"));
    idleNote_->setWordWrap(true);
    idleNoteRow_ = form.addRow(idleNote_);
    // Zero or fewer minutes hides the whole row, so no empty line remains in the form.
    auto showIdleNote = [this](int minutes) {
        idleNote_->setText(minutes > 0 ? SettingsTexts::idleKeepsDisplayOn(minutes) : QString());
        idleNoteRow_->setVisible(minutes > 0);
    };
    connect(&s_.prefs, &Prefs::idleMinutesChanged, this, showIdleNote);
    // The signal covers later changes only, so the stored value is applied once by hand.
    showIdleNote(s_.prefs.idleMinutes());
    form.setFooter(SettingsTexts::awakeFooter);
}

void AwakePane::showActive(bool active) {
    {
        // The block is scoped to the switch's update, so its signals work again before the rest
        // runs.
        const QSignalBlocker quiet(active_);
        active_->setChecked(active);
    }
    statusRow_->setVisible(active);
    // Written at once, as the timer's first tick is a second away.
    if (active)
        status_->setText(s_.awake.statusText(s_.clock.monotonic()));
    followStatus();
}

// The line counts down only while someone can read it: a closed window wakes no one.
void AwakePane::followStatus() {
    // isVisible is also false while a parent is hidden, so during construction the timer stays off
    // even if keep-awake is on; showEvent starts it later.
    if (s_.awake.active() && isVisible())
        statusTimer_->start();
    else
        statusTimer_->stop();
}

void AwakePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer was stopped while the pane was hidden, so the text may be out of date.
    if (s_.awake.active())
        status_->setText(s_.awake.statusText(s_.clock.monotonic()));
    followStatus();
}

void AwakePane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // By the time hide() sends this event isVisible is already false, so the timer stops.
    followStatus();
}

void AwakePane::buildOptions(PaneForm& form) {
    form.beginSection();
    auto* durationRow = new QWidget;
    auto* line = new QHBoxLayout(durationRow);
    line->setContentsMargins(0, 0, 0, 0);
    slider_ = new QSlider(Qt::Horizontal, durationRow);
    // The slider counts indexes into scale, 0 to 7, not minutes, so the uneven durations sit at
    // even distances; position and minutesAt convert.
    slider_->setRange(0, int(scale.size()) - 1);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(1);
    slider_->setFixedWidth(200);
    slider_->setAccessibleName(SettingsTexts::defaultDuration);
    duration_ = new QLabel(durationRow);
    duration_->setFixedWidth(56);
    duration_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(slider_);
    line->addWidget(duration_);
    form.addRow(SettingsTexts::defaultDuration, durationRow);
    showDuration(s_.prefs.awakeMinutes());
    // The label is not set here: it follows when awakeMinutesChanged calls showDuration.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { s_.prefs.setAwakeMinutes(minutesAt(value)); });
    connect(&s_.prefs, &Prefs::awakeMinutesChanged, this, &AwakePane::showDuration);

    form.addRow(SettingsTexts::suppressScreenSaver,
                PaneControls::toggle(s_.prefs, &Prefs::suppressScreenSaver,
                                     &Prefs::setSuppressScreenSaver,
                                     &Prefs::suppressScreenSaverChanged, nullptr));
    form.addRow(SettingsTexts::clickAction,
                PaneControls::picker(s_.prefs, &Prefs::clickAction, &Prefs::setClickAction,
                                     &Prefs::clickActionChanged,
                                     {{int(ClickAction::menu), SettingsTexts::clickMenu},
                                      {int(ClickAction::lock), SettingsTexts::clickLock},
                                      {int(ClickAction::awake), SettingsTexts::clickAwake}},
                                     nullptr, [](int stored) {
                                         // A stored number that is no ClickAction is shown as the
                                         // menu choice.
                                         return int(clickActionFrom(stored).value_or(
                                             ClickAction::menu));
                                     }));
    form.setFooter(SettingsTexts::clickFooter);

    form.beginSection();
    form.addRow(SettingsTexts::stopOnLowBattery,
                PaneControls::toggle(s_.prefs, &Prefs::stopOnLowBattery,
                                     &Prefs::setStopOnLowBattery, &Prefs::stopOnLowBatteryChanged,
                                     nullptr));
}

void AwakePane::showDuration(int minutes) {
    // Without the blocker a stored 45, shown at position 7, would return through valueChanged as
    // minutesAt(7), which is 0, and overwrite the preference.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(position(minutes));
    // Uses the stored minutes, not the slider's position, so a duration off the scale still gets
    // its own label.
    duration_->setText(AwakeState::durationLabel(minutes));
}

void AwakePane::buildTriggers(PaneForm& form) {
    form.beginSection(new PaneHeader(SettingsTexts::triggersHeader, QStringLiteral("bolt.fill"),
                                     QColor(0x30, 0xb0, 0xc7)));
    shortcut_ = PaneControls::shortcut(s_, false);
    form.addRow(SettingsTexts::keyboardShortcut, shortcut_);
    // Tested once, while the pane is built; a later change does not alter the row.
    if (!s_.desktop.hotKeys)
        PaneControls::commandInstead(form, shortcut_, SettingsTexts::awakeCommand);
    form.addRow(SettingsTexts::awakeOnLaunch,
                PaneControls::toggle(s_.prefs, &Prefs::awakeOnLaunch, &Prefs::setAwakeOnLaunch,
                                     &Prefs::awakeOnLaunchChanged, nullptr));
}

void AwakePane::buildNotifications(PaneForm& form) {
    form.beginSection(new PaneHeader(SettingsTexts::notificationsHeader,
                                     QStringLiteral("bell.badge.fill"), QColor(0xff, 0x3b, 0x30)));
    // Both switches here are tied to their preference by getter, setter and change signal. The
    // pane keeps no pointer to them, as it never updates them itself.
    form.addRow(SettingsTexts::notify,
                PaneControls::toggle(s_.prefs, &Prefs::notify, &Prefs::setNotify,
                                     &Prefs::notifyChanged, nullptr));
    form.addRow(SettingsTexts::sound,
                PaneControls::toggle(s_.prefs, &Prefs::sound, &Prefs::setSound,
                                     &Prefs::soundChanged, nullptr));
    form.setFooter(SettingsTexts::notificationsFooter);
}

} // namespace brelwick

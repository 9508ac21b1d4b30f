#pragma once

#include "lock/FingerprintPanel.h"
#include "lock/WallpaperView.h"

#include <QImage>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QLabel;

namespace brelwick {

class ClearSecureField;
class PasswordPill;

/// What the look depends on, read afresh by the caller at every build.
struct LockViewLook {
    bool desktopLook = false;
    bool fingerprintUsable = false;
    /// Shown in the 56-point circle, scaled to fit.
    QImage avatar = {};
    QString name = {};
    /// Of the screen the view is for: the mark is drawn for it.
    qreal devicePixelRatio = 1.0;
};

/// The main screen's view: the dimmed wallpaper, the clock and date near the top (in the
/// classic look under the mark and the product name), and near the bottom the avatar, the
/// name, the pill with the field, the fingerprint button beside it and the message. It
/// owns its widgets and tells what the user did; the controller decides what follows.
class LockView final : public WallpaperView {
    Q_OBJECT
public:
    static constexpr int kAvatarSide = 56;
    static constexpr int kButtonSide = 26;
    static constexpr int kMarkSide = 22;
    static constexpr int kNameSpacing = 14;
    static constexpr int kBottomSpacing = 10;
    static constexpr int kMarkRowSpacing = 6;

    /// The view for a screen height points high; message shows the initial hint.
    LockView(const QImage& wallpaper, int height, const LockViewLook& look,
             QWidget* parent = nullptr);

    /// Clock and date fonts grow with the screen: height / 982, kept within 0.75 and 1.6.
    static qreal scale(qreal height);
    static QString initialHint(const LockViewLook& look);
    static QString placeholder(bool desktopLook);

    ClearSecureField* field() const { return field_; }
    QLabel* clock() const { return clock_; }
    QLabel* dateLabel() const { return dateLabel_; }
    QLabel* message() const { return message_; }
    QAbstractButton* touchBtn() const { return touchBtn_; }
    PasswordPill* pill() const { return pill_; }
    /// The stand-in for the system's fingerprint prompt; null while none is shown.
    FingerprintPanel* fingerprintPanel() const { return panel_; }

    /// The line under the pill; while input is not ready it waits behind the line saying so.
    void setMessage(const QString& text);
    /// Until the keyboard is ours the lock must not look ready: no pill to type into, and a
    /// line that says typing does not reach it yet. Ready when built.
    void setInputReady(bool ready);
    bool inputReady() const { return inputReady_; }
    void setTime(const QString& date, const QString& time);
    void shake();
    /// Shows the stand-in for the system's fingerprint prompt, clear of the pill's group.
    void showFingerprintPanel(const QString& reason);
    void hideFingerprintPanel();

Q_SIGNALS:
    /// Return in the field.
    void submitted();
    /// A click anywhere on the view that no other widget took, or on the fingerprint button.
    void fingerprintRequested();

private:
    void controlTextDidChange();
    QWidget* topGroup(const LockViewLook& look, qreal scale);
    QWidget* bottomGroup(const LockViewLook& look);

    ClearSecureField* field_;
    QLabel* clock_;
    QLabel* dateLabel_;
    QLabel* message_;
    QAbstractButton* touchBtn_;
    PasswordPill* pill_ = nullptr;
    QWidget* bottomGroup_ = nullptr;
    QPointer<FingerprintPanel> panel_;
    QString hint_;
    bool inputReady_ = true;
};

} // namespace brelwick

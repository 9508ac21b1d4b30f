/*
 * Builds the main lock view as child widgets over a wallpaper and keeps it current through small
 * setters. The constructor fills a top group with clock and date and a bottom group with avatar,
 * name, pill and message, then hands both, with the fingerprint button, to a layout made for the
 * given height. User actions leave only as signals: Return in the field as submitted, clicks on
 * the view or the button as fingerprintRequested. Message text passes through a stored hint,
 * because the label shows another line while input is not ready.
 */
#include "lock/LockView.h"

#include "drawing/EyeMark.h"
#include "lock/AvatarView.h"
#include "lock/ClearSecureField.h"
#include "lock/FingerprintPanel.h"
#include "lock/FingerprintSymbol.h"
#include "lock/LockPrompt.h"
#include "lock/LockTexts.h"
#include "lock/LockViewLayout.h"
#include "lock/PasswordPill.h"
#include "lock/WallpaperView.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brelwick {
namespace {

// Room around the top group, so that the blurred shadow of its labels is not cut off.
constexpr int kShadowRoom = 16;

QColor white(qreal alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

// The size is in pixels and is kept at 1 or more, since QFont rejects a pixel size of zero or
// less. For example, 17 at scale 0.75 is 12.75 and rounds to 13. The colour goes into the
// palette's WindowText role, which QLabel draws its text with.
void styleLabel(QLabel* label, qreal pixelSize, QFont::Weight weight, qreal alpha) {
    QFont font = label->font();
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, white(alpha));
    label->setPalette(p);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

// One shadow for clock and date: a widget takes one effect of its own, so each gets one
// with the same values.
void addShadow(QWidget* widget) {
    // The widget takes ownership of the effect, so nothing here has to delete it.
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.25f));
    widget->setGraphicsEffect(shadow);
}

QWidget* markRow(qreal devicePixelRatio) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("markRow"));
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(LockView::kMarkRowSpacing);

    auto* mark = new QLabel;
    mark->setObjectName(QStringLiteral("mark"));
    mark->setAccessibleName(QStringLiteral("brelwick"));
    mark->setFixedSize(LockView::kMarkSide, LockView::kMarkSide);
    // A device pixel ratio below 1 counts as 1, so the mark is never asked for at less than its
    // nominal side.
    mark->setPixmap(QPixmap::fromImage(EyeMark::iconImage(LockView::kMarkSide, 0.0, white(0.85),
                                                          std::max<qreal>(1.0, devicePixelRatio))));
    auto* product = new QLabel(QStringLiteral("brelwick"));
    product->setObjectName(QStringLiteral("productName"));
    styleLabel(product, 13, QFont::DemiBold, 0.85);

    box->addWidget(mark, 0, Qt::AlignVCenter);
    box->addWidget(product, 0, Qt::AlignVCenter);
    return row;
}

// The field is configured with its placeholder before the pill receives it. The caller keeps its
// own pointer to the field.
PasswordPill* pillWith(ClearSecureField* field, bool desktopLook) {
    auto* pill = new PasswordPill;
    pill->setObjectName(QStringLiteral("pill"));
    field->configure(LockView::placeholder(desktopLook));
    pill->setField(field);
    return pill;
}

void configureButton(QAbstractButton* button) {
    button->setIcon(FingerprintSymbol::icon(white(0.85), LockView::kButtonSide));
    button->setIconSize(QSize(LockView::kButtonSide, LockView::kButtonSide));
    button->setFixedSize(LockView::kButtonSide, LockView::kButtonSide);
    button->setAccessibleName(LockTexts::fingerprintButton);
    button->setToolTip(LockTexts::fingerprintButtonTip);
    // A click on the button leaves the keyboard focus where it was, so typing can go on in the
    // field.
    button->setFocusPolicy(Qt::NoFocus);
    // Borderless: only the symbol shows, also under the pointer.
    button->setStyleSheet(
        QStringLiteral("border: none; background: transparent; padding: 0px; margin: 0px;"));
    // This multiplies with the symbol's own alpha: 0.85 times 0.7 shows it at about 0.6.
    auto* alpha = new QGraphicsOpacityEffect;
    alpha->setOpacity(0.7);
    button->setGraphicsEffect(alpha);
}

} // namespace

// A height of 982 gives 1.0. A height of 600 gives 0.61, raised to 0.75, and 2160 gives 2.2,
// lowered to 1.6, so the classic clock's 96 pixels range from 72 to about 154.
qreal LockView::scale(qreal height) {
    return std::clamp(height / 982.0, 0.75, 1.6);
}

QString LockView::placeholder(bool desktopLook) {
    return desktopLook ? LockTexts::placeholderDesktop : LockTexts::placeholderClassic;
}

// Only the desktop look without a usable fingerprint takes its hint from LockPrompt; the other
// three cases are fixed texts.
QString LockView::initialHint(const LockViewLook& look) {
    if (look.desktopLook)
        return look.fingerprintUsable ? LockTexts::hintDesktopFingerprint : LockPrompt::prompt();
    return look.fingerprintUsable ? LockTexts::hintClassicFingerprint : LockTexts::hintClassic;
}

LockView::LockView(const QImage& wallpaper, int height, const LockViewLook& look, QWidget* parent)
    : WallpaperView(wallpaper, parent), field_(new ClearSecureField), clock_(new QLabel),
      dateLabel_(new QLabel), message_(new QLabel), touchBtn_(new QToolButton) {
    auto* layout = new LockViewLayout(this, height);
    layout->setTop(topGroup(look, scale(height)));
    // The pill must exist before bottomGroup runs, because that method places pill_ in the middle
    // of its column.
    pill_ = pillWith(field_, look.desktopLook);
    layout->setBottom(bottomGroup(look), pill_);
    // The cast holds because the initializer list creates touchBtn_ as a QToolButton; auto-raise
    // is not part of QAbstractButton.
    static_cast<QToolButton*>(touchBtn_)->setAutoRaise(true);
    configureButton(touchBtn_);
    layout->setButton(touchBtn_);
    // Only once it has a parent: shown without one, it would become a window of its own.
    touchBtn_->setVisible(look.fingerprintUsable);
    // inputReady_ starts out true, so this reaches the label at once as well as being stored.
    setMessage(initialHint(look));
    // A pill hidden until the input is ours keeps its place: nothing moves when it comes.
    QSizePolicy policy = pill_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    pill_->setSizePolicy(policy);

    connect(field_, &QLineEdit::returnPressed, this, &LockView::submitted);
    // textEdited reports edits by the user, not setText, so a text set by code does not come
    // through this connection.
    connect(field_, &QLineEdit::textEdited, this, &LockView::controlTextDidChange);
    // Connected whether or not the fingerprint is usable: hiding the button does not stop clicks
    // on the view from emitting the request.
    connect(this, &WallpaperView::clicked, this, &LockView::fingerprintRequested);
    connect(touchBtn_, &QAbstractButton::clicked, this, &LockView::fingerprintRequested);
}

// Styles the existing clock and date labels and stacks them: date above clock in the desktop look;
// mark row, clock, then date in the classic one. The scale applies to these two fonts, while the
// mark row keeps its fixed size.
QWidget* LockView::topGroup(const LockViewLook& look, qreal s) {
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("topGroup"));
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    box->setSpacing(0);
    if (look.desktopLook) {
        styleLabel(dateLabel_, 24 * s, QFont::DemiBold, 0.85);
        // No rounded design among the desktop's fonts: the plain one stands in.
        styleLabel(clock_, 120 * s, QFont::DemiBold, 0.9);
        box->addWidget(dateLabel_, 0, Qt::AlignHCenter);
        box->addWidget(clock_, 0, Qt::AlignHCenter);
    } else {
        styleLabel(dateLabel_, 17 * s, QFont::Normal, 0.85);
        styleLabel(clock_, 96 * s, QFont::Thin, 0.9);
        box->addWidget(markRow(look.devicePixelRatio), 0, Qt::AlignHCenter);
        box->addWidget(clock_, 0, Qt::AlignHCenter);
        box->addWidget(dateLabel_, 0, Qt::AlignHCenter);
    }
    addShadow(clock_);
    addShadow(dateLabel_);
    return group;
}

QWidget* LockView::bottomGroup(const LockViewLook& look) {
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("bottomGroup"));
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    auto* avatar = new AvatarView(look.avatar, kAvatarSide);
    avatar->setObjectName(QStringLiteral("avatar"));
    auto* name = new QLabel(look.name);
    name->setObjectName(QStringLiteral("name"));
    styleLabel(name, 15, QFont::DemiBold, 1.0);
    styleLabel(message_, 12, QFont::Normal, 0.75);

    box->addWidget(avatar, 0, Qt::AlignHCenter);
    box->addSpacing(kBottomSpacing);
    box->addWidget(name, 0, Qt::AlignHCenter);
    box->addSpacing(kNameSpacing);
    box->addWidget(pill_, 0, Qt::AlignHCenter);
    box->addSpacing(kBottomSpacing);
    box->addWidget(message_, 0, Qt::AlignHCenter);
    // Kept so that showFingerprintPanel can pass the group to the panel as the area to leave
    // clear.
    bottomGroup_ = group;
    return group;
}

void LockView::controlTextDidChange() {
    // The transparent field and the box behind it are redrawn on every keystroke.
    pill_->update();
}

// The text is always stored but shown only while input is ready. A message set during the wait
// therefore appears when setInputReady(true) copies hint_ to the label, and of several only the
// last one does.
void LockView::setMessage(const QString& text) {
    hint_ = text;
    if (inputReady_)
        message_->setText(text);
}

void LockView::setInputReady(bool ready) {
    inputReady_ = ready;
    pill_->setVisible(ready);
    message_->setText(ready ? hint_ : LockTexts::inputNotCaptured);
}

void LockView::setTime(const QString& date, const QString& time) {
    dateLabel_->setText(date);
    clock_->setText(time);
}

void LockView::shake() {
    pill_->shake();
}

void LockView::showFingerprintPanel(const QString& reason) {
    // Any earlier panel goes first, so at most one exists and the new reason replaces the old.
    hideFingerprintPanel();
    // The pill's group stays clear: the field in it stays usable while the panel shows.
    panel_ = new FingerprintPanel(reason, this, bottomGroup_);
}

void LockView::hideFingerprintPanel() {
    // The deletion is immediate and the QPointer then turns null by itself, so a call with no
    // panel showing does nothing.
    delete panel_.data();
}

} // namespace brelwick

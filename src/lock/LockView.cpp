#include "lock/LockView.h"

#include "agent/EyeMark.h"
#include "lock/AvatarView.h"
#include "lock/ClearSecureField.h"
#include "lock/FingerprintSymbol.h"
#include "lock/LockPrompt.h"
#include "lock/LockViewLayout.h"
#include "lock/PasswordPill.h"
#include "lock/WallpaperView.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace brelwick::LockView {
namespace {

// Room around the top group, so that the blurred shadow of its labels is not cut off.
constexpr int kShadowRoom = 16;

QColor white(qreal alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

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
// with the same values; setting it deletes the previous view's.
void addShadow(QWidget* widget) {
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
    box->setSpacing(kMarkRowSpacing);

    auto* mark = new QLabel;
    mark->setObjectName(QStringLiteral("mark"));
    mark->setAccessibleName(QStringLiteral("brelwick"));
    mark->setFixedSize(kMarkSide, kMarkSide);
    mark->setPixmap(QPixmap::fromImage(
        EyeMark::iconImage(kMarkSide, 0.0, white(0.85), std::max<qreal>(1.0, devicePixelRatio))));
    auto* product = new QLabel(QStringLiteral("brelwick"));
    product->setObjectName(QStringLiteral("productName"));
    styleLabel(product, 13, QFont::DemiBold, 0.85);

    box->addWidget(mark, 0, Qt::AlignVCenter);
    box->addWidget(product, 0, Qt::AlignVCenter);
    return row;
}

QWidget* topGroup(const LockViewParts& parts, const LockViewLook& look, qreal s) {
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("topGroup"));
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    box->setSpacing(0);
    if (look.macStyle) {
        styleLabel(parts.dateLabel, 24 * s, QFont::DemiBold, 0.85);
        // No rounded design among the desktop's fonts: the plain one stands in.
        styleLabel(parts.clock, 120 * s, QFont::DemiBold, 0.9);
        box->addWidget(parts.dateLabel, 0, Qt::AlignHCenter);
        box->addWidget(parts.clock, 0, Qt::AlignHCenter);
    } else {
        styleLabel(parts.dateLabel, 17 * s, QFont::Normal, 0.85);
        styleLabel(parts.clock, 96 * s, QFont::Thin, 0.9);
        box->addWidget(markRow(look.devicePixelRatio), 0, Qt::AlignHCenter);
        box->addWidget(parts.clock, 0, Qt::AlignHCenter);
        box->addWidget(parts.dateLabel, 0, Qt::AlignHCenter);
    }
    addShadow(parts.clock);
    addShadow(parts.dateLabel);
    return group;
}

PasswordPill* pillWith(ClearSecureField* field, bool macStyle) {
    auto* pill = new PasswordPill;
    pill->setObjectName(QStringLiteral("pill"));
    field->configure(placeholder(macStyle));
    pill->setField(field);
    return pill;
}

QWidget* bottomGroup(const LockViewParts& parts, const LockViewLook& look, PasswordPill* pill) {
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
    styleLabel(parts.message, 12, QFont::Normal, 0.75);

    box->addWidget(avatar, 0, Qt::AlignHCenter);
    box->addSpacing(kBottomSpacing);
    box->addWidget(name, 0, Qt::AlignHCenter);
    box->addSpacing(kNameSpacing);
    box->addWidget(pill, 0, Qt::AlignHCenter);
    box->addSpacing(kBottomSpacing);
    box->addWidget(parts.message, 0, Qt::AlignHCenter);
    return group;
}

void configureButton(QAbstractButton* button) {
    button->setIcon(FingerprintSymbol::icon(white(0.85), kButtonSide));
    button->setIconSize(QSize(kButtonSide, kButtonSide));
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setAccessibleName(QStringLiteral("Touch ID"));
    button->setToolTip(QStringLiteral("Touch ID로 풀기"));
    button->setFocusPolicy(Qt::NoFocus);
    // Borderless: only the symbol shows, also under the pointer.
    button->setStyleSheet(
        QStringLiteral("border: none; background: transparent; padding: 0px; margin: 0px;"));
    auto* alpha = new QGraphicsOpacityEffect;
    alpha->setOpacity(0.7);
    button->setGraphicsEffect(alpha);
}

} // namespace

qreal scale(qreal height) {
    return std::clamp(height / 982.0, 0.75, 1.6);
}

QString placeholder(bool macStyle) {
    return macStyle ? QStringLiteral("암호 입력") : QStringLiteral("brelwick 암호");
}

QString initialHint(const LockViewLook& look) {
    if (look.macStyle)
        return look.touchIDUsable ? QStringLiteral("Touch ID 또는 암호 입력")
                                  : LockPrompt::prompt();
    return look.touchIDUsable ? QStringLiteral("화면을 누르면 Touch ID로 풀 수 있어요")
                              : QStringLiteral("brelwick 암호를 입력하세요");
}

WallpaperView* wallpaperOnly(const QImage& wallpaper) {
    return new WallpaperView(wallpaper);
}

WallpaperView* build(const QImage& wallpaper, int height, const LockViewParts& parts,
                     const LockViewLook& look) {
    auto* root = new WallpaperView(wallpaper);
    auto* layout = new LockViewLayout(root, height);

    layout->setTop(topGroup(parts, look, scale(height)));
    PasswordPill* pill = pillWith(parts.field, look.macStyle);
    layout->setBottom(bottomGroup(parts, look, pill), pill);
    configureButton(parts.touchBtn);
    layout->setButton(parts.touchBtn);
    // Only once it has a parent: shown without one, it would become a window of its own.
    parts.touchBtn->setVisible(look.touchIDUsable);

    parts.message->setText(initialHint(look));
    for (QWidget* w : {static_cast<QWidget*>(parts.clock), static_cast<QWidget*>(parts.dateLabel),
                       static_cast<QWidget*>(parts.message)})
        w->show();
    return root;
}

} // namespace brelwick::LockView

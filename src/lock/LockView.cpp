#include "lock/LockView.h"

#include "lock/ClearSecureField.h"
#include "lock/LockPrompt.h"
#include "lock/PasswordPill.h"
#include "lock/WallpaperView.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace brelwick::LockView {
namespace {

QColor white(qreal alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

void styleLabel(QLabel* label, int pixelSize, QFont::Weight weight, qreal alpha) {
    QFont font = label->font();
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(weight);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, white(alpha));
    label->setPalette(p);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void addShadow(QLabel* label) {
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.25f));
    label->setGraphicsEffect(shadow); // replaces, and deletes, the previous view's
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
    const qreal s = scale(height);

    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, qRound(0.07 * height), 0, qRound(0.08 * height));
    outer->setSpacing(0);

    auto* top = new QVBoxLayout;
    top->setSpacing(0);
    if (look.macStyle) {
        styleLabel(parts.dateLabel, qRound(24 * s), QFont::DemiBold, 0.85);
        styleLabel(parts.clock, qRound(120 * s), QFont::DemiBold, 0.9);
        top->addWidget(parts.dateLabel, 0, Qt::AlignHCenter);
        top->addWidget(parts.clock, 0, Qt::AlignHCenter);
    } else {
        styleLabel(parts.dateLabel, qRound(17 * s), QFont::Normal, 0.85);
        styleLabel(parts.clock, qRound(96 * s), QFont::Thin, 0.9);
        top->addWidget(parts.clock, 0, Qt::AlignHCenter);
        top->addWidget(parts.dateLabel, 0, Qt::AlignHCenter);
    }
    addShadow(parts.clock);
    addShadow(parts.dateLabel);
    outer->addLayout(top);
    outer->addStretch(1);

    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(10);
    auto* pill = new PasswordPill;
    parts.field->configure(placeholder(look.macStyle));
    pill->setField(parts.field);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // Mirror a shown button's room so that the pill stays centred.
    if (parts.touchBtn && look.touchIDUsable)
        row->addSpacing(26);
    row->addWidget(pill);
    if (parts.touchBtn) {
        parts.touchBtn->setFixedSize(26, 26);
        parts.touchBtn->setToolTip(QStringLiteral("Touch ID로 풀기"));
        parts.touchBtn->setVisible(look.touchIDUsable);
        row->addWidget(parts.touchBtn, 0, Qt::AlignVCenter);
    }
    bottom->addLayout(row);
    bottom->setAlignment(row, Qt::AlignHCenter);

    styleLabel(parts.message, 12, QFont::Normal, 0.75);
    parts.message->setText(initialHint(look));
    bottom->addWidget(parts.message, 0, Qt::AlignHCenter);
    outer->addLayout(bottom);

    for (QWidget* w : {static_cast<QWidget*>(parts.clock), static_cast<QWidget*>(parts.dateLabel),
                       static_cast<QWidget*>(parts.message)})
        w->show();
    return root;
}

} // namespace brelwick::LockView

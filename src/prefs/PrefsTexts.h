/*
 * Supplies the Korean wording for shortcut conflicts: a clash with the app's own other shortcut, a
 * combination the desktop or applications use, and one that another program already holds. Each
 * conflict has a fixed title and a function that joins ready-made key and name strings into the
 * message. actionName and the appShortcuts table provide names for combinations, and reservedLabel
 * puts such a name together with its keys. Nothing here detects a conflict; callers choose the
 * text.
 */
#pragma once

#include "platform/DesktopShortcuts.h"
#include "platform/ModifierMask.h"

#include <QString>

// Every text of the shortcut rules, as the user reads it.
namespace brelwick::PrefsTexts {

inline const QString lockName = QStringLiteral("잠긴 척하기");
inline const QString awakeName = QStringLiteral("깨어 있기");

inline const QString sameTitle = QStringLiteral("단축키가 겹쳐요");
// otherName is the shortcut that already has the keys. The particle is written in both forms,
// "은(는)", because the right one depends on how keys ends. With "Ctrl+L" and awakeName the text
// begins "Ctrl+L 은(는) 이미 깨어 있기 단축키예요."
inline QString sameText(const QString& keys, const QString& otherName) {
    return keys + QStringLiteral(" 은(는) 이미 ") + otherName +
           QStringLiteral(" 단축키예요. 다른 조합을 눌러 주세요.");
}

inline const QString systemTitle = QStringLiteral("데스크톱이 쓰는 단축키예요");
// The particle "에" attaches straight to label, so label should end without a space: "로그아웃" becomes
// "로그아웃에 쓰여요".
inline QString systemText(const QString& keys, const QString& label) {
    return keys + QStringLiteral(" 은(는) ") + label +
           QStringLiteral("에 쓰여요. 다른 조합을 눌러 주세요.");
}

/// A combination the desktop or the applications use, as "name(keys)".
inline QString reservedLabel(const QString& name, const QString& keys) {
    // For example, "복사" and "Ctrl+C" give "복사(Ctrl+C)".
    return name + u'(' + keys + u')';
}

/// What a desktop's own combination does, as the user knows it.
inline QString actionName(DesktopAction action) {
    // There is no default case, so a compiler can warn when a new DesktopAction lacks a name.
    switch (action) {
    case DesktopAction::Lock:
        return QStringLiteral("데스크톱 화면 잠금");
    case DesktopAction::Logout:
        return QStringLiteral("로그아웃");
    case DesktopAction::Terminal:
        return QStringLiteral("터미널");
    case DesktopAction::RunDialog:
        return QStringLiteral("실행 창");
    case DesktopAction::AppMenu:
        return QStringLiteral("앱 목록");
    case DesktopAction::Overview:
        return QStringLiteral("현재 활동");
    case DesktopAction::SwitchApps:
        return QStringLiteral("앱 전환");
    case DesktopAction::SwitchWindows:
        return QStringLiteral("창 전환");
    case DesktopAction::InputSource:
        return QStringLiteral("입력 소스 전환");
    case DesktopAction::Screenshot:
        return QStringLiteral("화면 캡처");
    case DesktopAction::ScreenRecording:
        return QStringLiteral("화면 녹화");
    case DesktopAction::Workspace:
        return QStringLiteral("작업 공간 전환");
    case DesktopAction::MoveToWorkspace:
        return QStringLiteral("창을 다른 작업 공간으로");
    case DesktopAction::ShowDesktop:
        return QStringLiteral("바탕 화면 보기");
    case DesktopAction::CloseWindow:
        // Same words as the Control entry for code 13 in appShortcuts; change both together to
        // keep them alike.
        return QStringLiteral("창 닫기");
    case DesktopAction::Minimize:
        return QStringLiteral("최소화");
    case DesktopAction::Maximize:
        return QStringLiteral("최대화");
    case DesktopAction::Fullscreen:
        return QStringLiteral("전체화면");
    case DesktopAction::WindowMenu:
        return QStringLiteral("창 메뉴");
    case DesktopAction::Launcher:
        return QStringLiteral("고정된 앱 열기");
    case DesktopAction::FileManager:
        return QStringLiteral("파일 관리자");
    case DesktopAction::Notifications:
        return QStringLiteral("알림 목록");
    }
    // Reached by a value without a case; the empty name would leave just "(keys)" in
    // reservedLabel.
    return {};
}

/// The applications' common combinations (stored key code, Carbon mask, name): no desktop
/// setting holds them, every program answers them.
struct AppShortcut {
    // Codes are key positions as in KeyCodeMap, not characters: 12 is Q, so the first entry is
    // Ctrl+Q. 0 is the A key, so it cannot mean "no key".
    quint32 keyCode;
    // 0 means no modifier at all, as in the entry for 103, which is F11 alone.
    quint32 mods;
    // A pointer to a literal, which lives as long as the program and lets the table be constexpr.
    const char16_t* name;
};
// clang-format off
inline constexpr AppShortcut appShortcuts[] = {
    {12, ModifierMask::control, u"앱 종료"},
    {13, ModifierMask::control, u"창 닫기"},
    {49, ModifierMask::control, u"입력 소스 전환"},
    {103, 0, u"전체화면"},
    {8, ModifierMask::control, u"복사"},
    {9, ModifierMask::control, u"붙여넣기"},
    {7, ModifierMask::control, u"오려두기"},
    {6, ModifierMask::control, u"실행 취소"},
    {0, ModifierMask::control, u"전체 선택"},
    {1, ModifierMask::control, u"저장"},
    {17, ModifierMask::control, u"새 탭"},
    {45, ModifierMask::control, u"새 창"},
    {35, ModifierMask::control, u"프린트"},
    {3, ModifierMask::control, u"찾기"},
    {37, ModifierMask::control, u"주소창"},
    {15, ModifierMask::control, u"새로고침"},
};
// clang-format on

inline const QString takenTitle = QStringLiteral("다른 앱이 쓰는 단축키예요");
// Here targetName is the shortcut being set, not the holder of the keys as in sameText. It too is
// followed directly by "에".
inline QString takenText(const QString& keys, const QString& targetName) {
    return keys + QStringLiteral(" 은(는) 다른 앱(예: 창 정리 앱)이 먼저 쓰고 있어서 ") +
           targetName + QStringLiteral("에 쓸 수 없어요. 다른 조합을 눌러 주세요.");
}

} // namespace brelwick::PrefsTexts

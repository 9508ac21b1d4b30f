#include "prefs/ShortcutConflicts.h"

#include "prefs/Prefs.h"
#include "prefs/PrefsTexts.h"

namespace brelwick {

// Some labels write the modifiers in another order than the program shows them; they are
// the texts the user reads, so they stay as they are.
// clang-format off
const std::array<SystemShortcut, 25> systemShortcuts{{
    {12, 0x100,  u"앱 종료(⌘Q)"},
    {13, 0x100,  u"창 닫기(⌘W)"},
    {4,  0x100,  u"가리기(⌘H)"},
    {46, 0x100,  u"최소화(⌘M)"},
    {48, 0x100,  u"앱 전환(⌘⇥)"},
    {49, 0x100,  u"Spotlight(⌘Space)"},
    {49, 0x1000, u"입력 소스 전환(⌃Space)"},
    {12, 0x1100, u"macOS 화면 잠금(⌃⌘Q)"},
    {20, 0x300,  u"화면 캡처(⌘⇧3)"},
    {21, 0x300,  u"화면 캡처(⌘⇧4)"},
    {23, 0x300,  u"화면 캡처(⌘⇧5)"},
    {49, 0x900,  u"Finder 검색(⌥⌘Space)"},
    {3,  0x1100, u"전체화면(⌃⌘F)"},
    {8,  0x100,  u"복사(⌘C)"},
    {9,  0x100,  u"붙여넣기(⌘V)"},
    {7,  0x100,  u"오려두기(⌘X)"},
    {6,  0x100,  u"실행 취소(⌘Z)"},
    {0,  0x100,  u"전체 선택(⌘A)"},
    {1,  0x100,  u"저장(⌘S)"},
    {17, 0x100,  u"새 탭(⌘T)"},
    {45, 0x100,  u"새 창(⌘N)"},
    {35, 0x100,  u"프린트(⌘P)"},
    {3,  0x100,  u"찾기(⌘F)"},
    {37, 0x100,  u"주소창(⌘L)"},
    {15, 0x100,  u"새로고침(⌘R)"},
}};
// clang-format on

namespace ShortcutConflicts {

const SystemShortcut* systemRow(Shortcut shortcut) {
    for (const SystemShortcut& row : systemShortcuts)
        if (row.keyCode == shortcut.keyCode && row.mods == shortcut.mods)
            return &row;
    return nullptr;
}

std::optional<ShortcutRefusal>
applyShortcut(Prefs& prefs, std::optional<Shortcut> candidate, bool lock,
              const std::function<QList<quint32>()>& registerHotKeys) {
    const QString targetName = lock ? PrefsTexts::lockName : PrefsTexts::awakeName;
    const QString otherName = lock ? PrefsTexts::awakeName : PrefsTexts::lockName;
    const std::optional<Shortcut> other = lock ? prefs.awakeKey() : prefs.lockKey();
    auto store = [&](std::optional<Shortcut> value) {
        if (lock)
            prefs.setLockKey(value);
        else
            prefs.setAwakeKey(value);
    };

    if (candidate) {
        const QString keys = candidate->text();
        if (other == candidate)
            return ShortcutRefusal{PrefsTexts::sameTitle, PrefsTexts::sameText(keys, otherName)};
        if (const SystemShortcut* row = systemRow(*candidate))
            return ShortcutRefusal{PrefsTexts::systemTitle,
                                   PrefsTexts::systemText(keys, QString::fromUtf16(row->label))};
    }

    const std::optional<Shortcut> old = lock ? prefs.lockKey() : prefs.awakeKey();
    store(candidate);
    const QList<quint32> failed = registerHotKeys ? registerHotKeys() : QList<quint32>{};
    const quint32 id = lock ? 1 : 2;
    if (candidate && failed.contains(id)) {
        store(old);
        if (registerHotKeys)
            registerHotKeys();
        return ShortcutRefusal{PrefsTexts::takenTitle,
                               PrefsTexts::takenText(candidate->text(), targetName)};
    }
    return std::nullopt;
}

} // namespace ShortcutConflicts

} // namespace brelwick

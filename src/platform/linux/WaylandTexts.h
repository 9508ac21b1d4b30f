/*
 * Holds the Korean message for a compositor keymap that cannot be read.
 */
#pragma once

#include <QString>

namespace brelwick::WaylandTexts {

inline const QString keymapRefused =
    QStringLiteral("컴포지터가 보낸 키보드 배치를 읽을 수 없음: 이전 배치를 그대로 써요");

} // namespace brelwick::WaylandTexts

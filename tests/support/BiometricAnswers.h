#pragma once

#include "platform/Biometrics.h"

#include <QList>
#include <utility>

namespace brelwick::test {

/// Every answer one request got, to check that exactly one arrives.
struct BiometricAnswers {
    QList<std::pair<bool, int>> got;
    Biometrics::Reply reply() {
        return [this](bool ok, int code) { got.append({ok, code}); };
    }
};

} // namespace brelwick::test

#pragma once

#include "platform/Clock.h"

namespace brelwick {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace brelwick

#pragma once

#include <QStringList>

namespace brelwick::test {

/// Calls of several fakes in the order they came, for tests of an order of steps.
struct CallLog {
    QStringList calls;
    void add(const QString& call) { calls << call; }
};

} // namespace brelwick::test

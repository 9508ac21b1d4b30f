#pragma once

#include <QTest>

namespace brelwick::test {

/// Runs the event loop until p() holds, for at most ten seconds; a bound, not a timing.
template <typename Predicate> bool eventually(Predicate p) { return QTest::qWaitFor(p, 10000); }

} // namespace brelwick::test

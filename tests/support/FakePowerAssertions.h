#pragma once

#include "platform/PowerAssertions.h"

#include <map>
#include <set>
#include <vector>

namespace brelwick::test {

/// Hands out increasing identifiers and remembers which are held; a type can be made to fail.
class FakePowerAssertions final : public PowerAssertions {
public:
    struct Created {
        quint32 id;
        Type type;
        QString name;
    };

    using PowerAssertions::create;
    std::optional<quint32> create(Type type, const QString& name, QDeadlineTimer) override {
        ++attempts;
        if (failing.count(type) != 0)
            return std::nullopt;
        const quint32 id = ++lastId_;
        created.push_back({id, type, name});
        held.insert(id);
        return id;
    }
    void release(quint32 id) override {
        released.push_back(id);
        held.erase(id);
    }

    /// How many held assertions are of `type`.
    int heldOf(Type type) const {
        int n = 0;
        for (const Created& c : created)
            n += (c.type == type && held.count(c.id) != 0) ? 1 : 0;
        return n;
    }

    std::set<Type> failing;
    int attempts = 0;
    std::vector<Created> created;
    std::vector<quint32> released;
    std::set<quint32> held;

private:
    quint32 lastId_ = 100;
};

} // namespace brelwick::test

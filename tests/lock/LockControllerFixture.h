#pragma once

#include "Eventually.h"
#include "FakeWorld.h"
#include "lock/ClearSecureField.h"
#include "lock/LockController.h"
#include "lock/LockWindow.h"
#include "lock/PasswordPill.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

namespace brelwick::test {

inline const QString kRightPassword = QStringLiteral("열려라 참깨");

/// A controller over fakes, with a real password record in a scratch folder.
class LockControllerFixture : public ::testing::Test, public FakeWorld {
protected:
    LockControllerFixture() { passwords.save(kRightPassword); }

    ~LockControllerFixture() override {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LockController& make(std::optional<double> devTimeout = std::nullopt) {
        controller = std::make_unique<LockController>(lockServices(), devTimeout);
        controller->onUnlock = [this] {
            ++unlocks;
            log.add(QStringLiteral("onUnlock"));
        };
        return *controller;
    }

    /// Types text into the field and presses Return.
    void type(const QString& text) {
        controller->field()->setText(text);
        controller->submit();
        settle();
    }

    /// Waits for the password check that Return started, if any.
    void settle() const {
        ASSERT_TRUE(eventually([this] { return !controller->checking(); }));
    }

    PasswordPill* pill() const {
        return qobject_cast<PasswordPill*>(controller->field()->parentWidget());
    }
    QString message() const { return controller->message()->text(); }
    /// 0 when not blocked: "never blocked" is the clock's earliest moment, which cannot be
    /// subtracted from.
    qint64 secondsBlocked() const {
        const Clock::Moment now = clock.monotonic();
        const Clock::Moment until = controller->blockedUntil();
        return until <= now
                   ? 0
                   : std::chrono::duration_cast<std::chrono::seconds>(until - now).count();
    }

    std::unique_ptr<LockController> controller;
    int unlocks = 0;
};

} // namespace brelwick::test

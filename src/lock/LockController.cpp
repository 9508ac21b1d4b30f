#include "lock/LockController.h"

#include "diag/Diag.h"
#include "lock/ClearSecureField.h"
#include "lock/LockLook.h"
#include "lock/LockPrompt.h"
#include "lock/LockView.h"
#include "lock/LockWindow.h"
#include "lock/PasswordPill.h"
#include "lock/WallpaperView.h"
#include "password/PasswordStore.h"
#include "platform/ApplicationServices.h"
#include "platform/Biometrics.h"
#include "platform/Clock.h"
#include "prefs/Prefs.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <future>
#include <system_error>
#include <vector>

namespace brelwick {
namespace {

// Timers take whole milliseconds in an int; a test timeout is never negative or endless.
int timeoutMs(double seconds) {
    if (!(seconds > 0))
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

// The indices of sources, grouped by the picture they show, in order of first showing.
QList<QList<qsizetype>> byPicture(const QList<LockLook::WallpaperSource>& sources) {
    QList<QList<qsizetype>> groups;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        auto same = std::find_if(groups.begin(), groups.end(), [&](const QList<qsizetype>& g) {
            return sources[g.first()].picture == sources[i].picture;
        });
        if (same == groups.end())
            groups.append(QList<qsizetype>{i});
        else
            same->append(i);
    }
    return groups;
}

// Decoding is pure work on values read on this thread: the helper never touches a screen.
std::future<QList<QImage>> decodeWallpapers(QList<LockLook::WallpaperSource> sources) {
    auto work = [sources = std::move(sources)] { return LockLook::wallpapers(sources); };
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

// Just past the turn of the minute, so the clock never shows the old one for long; and
// now and then before, as the wall clock may jump (resume, a new time zone) where a
// timer does not.
int msUntilNextMinute(const QDateTime& now) {
    const QTime t = now.time();
    return std::min(60000 - (t.second() * 1000 + t.msec()) + 20, 15000);
}

} // namespace

LockController::LockController(LockServices services, std::optional<double> devTimeout,
                               QObject* parent)
    : QObject(parent), s_(services), screens_({services.app, services.input, services.obscured}),
      field_(new ClearSecureField), touchBtn_(new QToolButton), message_(new QLabel),
      clock_(new QLabel), blockedUntil_(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)),
      sleep_(services.power), devTimeout_(devTimeout), dateLabel_(new QLabel),
      touchBlockedUntil_(blockedUntil_) {
    connect(field_.data(), &QLineEdit::returnPressed, this, &LockController::submit);
    connect(field_.data(), &QLineEdit::textEdited, this, &LockController::controlTextDidChange);
    touchBtn_->setIcon(QIcon::fromTheme(QStringLiteral("fingerprint")));
    touchBtn_->setAccessibleName(QStringLiteral("Touch ID"));
    static_cast<QToolButton*>(touchBtn_.data())->setAutoRaise(true);
    connect(touchBtn_.data(), &QAbstractButton::clicked, this, &LockController::tryTouchID);
    screens_.setFocusTarget(field_.data());
    connect(&screens_, &LockScreens::screensChanged, this, &LockController::screensChanged);
}

LockController::~LockController() {
    if (isLocked_) {
        // Ending with the lock up (the process is going away): give everything back.
        for (QTimer* t : std::as_const(timers_))
            delete t;
        timers_.clear();
        sleep_.releaseAll();
    }
    detachParts();
    screens_.clear();
    // Widgets inside a view that a caller owns (the preview's) go with that view.
    for (QWidget* part : {static_cast<QWidget*>(field_), static_cast<QWidget*>(touchBtn_),
                          static_cast<QWidget*>(message_), static_cast<QWidget*>(clock_),
                          static_cast<QWidget*>(dateLabel_)})
        if (part && !part->parentWidget())
            delete part;
}

QAbstractButton* LockController::touchBtn() const {
    return touchBtn_.data();
}

int LockController::backOffSeconds(qint64 failures) {
    if (failures < kBackOffStart)
        return 0;
    const qint64 steps = failures - (kBackOffStart - 1);
    return int(
        std::min<qint64>(kBackOffStepSeconds * std::min<qint64>(steps, 1000), kBackOffMaxSeconds));
}

int LockController::touchIDLockoutSeconds(qint64 lockouts) {
    return lockouts < 1 ? 0 : backOffSeconds(kBackOffStart - 1 + lockouts);
}

void LockController::lock() {
    if (isLocked_)
        return;
    isLocked_ = true;

    formatter_.reset(); // made again, after the grab, for the locale as it is now
    coverScreens();
    // Asked once the input is held: the window manager may be slow to answer.
    const auto front = s_.frontmost.frontmost();
    if (front && front->pid != QCoreApplication::applicationPid())
        previousApp_ = front;
    else
        previousApp_.reset();
    s_.app.setActivationPolicy(ApplicationServices::ActivationPolicy::regular);
    s_.app.setPresentationOptions(ApplicationServices::kLockPresentation);
    s_.app.activateIgnoringOtherApps();

    // The windows answer the window server's own reports; the tick only turns the clock.
    auto* tick = new QTimer(this);
    tick->setSingleShot(true);
    tick->setTimerType(Qt::PreciseTimer);
    connect(tick, &QTimer::timeout, this, [this, tick] {
        this->tick();
        tick->start(msUntilNextMinute(s_.clock.now()));
    });
    tick->start(msUntilNextMinute(s_.clock.now()));
    timers_.append(tick);

    if (devTimeout_) {
        auto* timeout = new QTimer(this);
        timeout->setSingleShot(true);
        timeout->setInterval(timeoutMs(*devTimeout_));
        connect(timeout, &QTimer::timeout, this, &LockController::unlock);
        timeout->start();
        timers_.append(timeout);
    }
    updateClock();
}

void LockController::coverScreens() {
    // The shared widgets leave the old views first; the old windows go only once the new
    // ones hold the grab, so input is never free during a rebuild.
    detachParts();
    LockWindow* mainWindow = screens_.cover();
    // Every wait from here on shares one budget, started once the input is held.
    raiseBudget_ = QDeadlineTimer(kRaiseBudgetMs);
    // Keeping the machine awake comes first; what is left of the budget goes to the look.
    sleep_.holdAll(raiseBudget_);

    // Each distinct picture is decoded once, for every screen that shows it: the main
    // screen's here, the others' on helper threads meanwhile, from values read here.
    const QList<LockWindow*> windows = screens_.windows();
    QList<LockLook::WallpaperSource> sources;
    for (LockWindow* window : windows)
        sources << s_.look.wallpaperSource(window->lockScreen());
    const QList<QList<qsizetype>> groups = byPicture(sources);
    auto sourcesOf = [&sources](const QList<qsizetype>& group) {
        QList<LockLook::WallpaperSource> list;
        for (const qsizetype i : group)
            list << sources[i];
        return list;
    };
    const qsizetype mainIndex = windows.indexOf(mainWindow);
    std::vector<std::pair<QList<qsizetype>, std::future<QList<QImage>>>> pending;
    QList<qsizetype> mainGroup;
    for (const QList<qsizetype>& group : std::as_const(groups)) {
        if (group.contains(mainIndex))
            mainGroup = group;
        else
            pending.emplace_back(group, decodeWallpapers(sourcesOf(group)));
    }
    const QList<QImage> mainPictures = LockLook::wallpapers(sourcesOf(mainGroup));
    for (qsizetype k = 0; k < mainGroup.size(); ++k) {
        LockWindow* window = windows[mainGroup[k]];
        if (window == mainWindow)
            window->setContent(buildLockView(window->lockScreen(), mainPictures[k], raiseBudget_));
        else
            window->setContent(LockView::wallpaperOnly(mainPictures[k]));
    }
    for (auto& [group, pictures] : pending) {
        const QList<QImage> images = pictures.get();
        for (qsizetype k = 0; k < group.size(); ++k)
            windows[group[k]]->setContent(LockView::wallpaperOnly(images[k]));
    }
    updateClock();

    s_.app.activateIgnoringOtherApps();
    if (mainWindow) {
        mainWindow->makeKeyAndOrderFront();
        field_->setFocus(Qt::OtherFocusReason);
    }
    // The field's window holds the grab from now on.
    screens_.grabInput();
}

WallpaperView* LockController::buildLockView(QScreen* screen, const QImage& wallpaper,
                                             QDeadlineTimer budget) {
    // The one place the main screen's view is made.
    const bool touchIDUsable = s_.prefs.touchID() && s_.biometrics.available(budget);
    const LockViewLook look{s_.prefs.macStyle(), touchIDUsable, s_.look.avatar(budget),
                            s_.look.userName(), screen->devicePixelRatio()};
    const LockViewParts parts{field_.data(), clock_.data(), dateLabel_.data(), message_.data(),
                              touchBtn_.data()};
    WallpaperView* view = LockView::build(wallpaper, screen->geometry().height(), parts, look);
    connect(view, &WallpaperView::clicked, this, &LockController::tryTouchID);
    return view;
}

WallpaperView* LockController::lockView(QScreen* screen) {
    if (!screen || isLocked_)
        return nullptr;
    detachParts();
    WallpaperView* view =
        buildLockView(screen, s_.look.wallpaper(screen), QDeadlineTimer(kRaiseBudgetMs));
    updateClock();
    return view;
}

void LockController::tick() {
    refocus();
    updateClock();
}

void LockController::refocus() {
    // Our fingerprint panel is part of the lock view: a pending request pauses nothing.
    screens_.refocus();
}

void LockController::updateClock() {
    if (!formatter_)
        formatter_.emplace();
    const QDateTime now = s_.clock.now();
    dateLabel_->setText(formatter_->date(now));
    const auto& timeOverride = s_.look.overrides().timeOverride;
    clock_->setText(timeOverride ? *timeOverride : formatter_->time(now));
}

void LockController::controlTextDidChange() {
    if (QWidget* pill = field_->parentWidget())
        pill->update();
}

void LockController::submit() {
    if (checking_)
        return;
    const QString text = field_->text();
    if (text.isEmpty()) {
        tryTouchID();
        return;
    }
    const QDateTime now = s_.clock.now();
    if (now < blockedUntil_) {
        const qint64 remaining = now.msecsTo(blockedUntil_) / 1000 + 1;
        message_->setText(QStringLiteral("잠시 후 다시 시도하세요 (%1초)").arg(remaining));
        field_->clear();
        return;
    }
    // The check runs off the main thread: the lock keeps answering during a slow one, and
    // the field takes no second Return until it ends.
    checking_ = true;
    field_->setEnabled(false);
    const quint64 serial = ++checkSerial_;
    s_.passwords.verifyAsync(text).then(this, [this, serial](bool ok) {
        if (serial == checkSerial_ && isLocked_)
            passwordChecked(ok);
    });
}

void LockController::passwordChecked(bool ok) {
    checking_ = false;
    field_->setEnabled(true);
    field_->setFocus(Qt::OtherFocusReason);
    if (ok) {
        unlock();
        return;
    }
    ++failures_;
    field_->clear();
    if (failures_ < kBackOffStart) {
        message_->setText(LockPrompt::prompt());
    } else {
        blockedUntil_ = s_.clock.now().addSecs(backOffSeconds(failures_));
        message_->setText(QStringLiteral("잠시 후 다시 시도하십시오."));
    }
    shake();
}

void LockController::shake() {
    if (auto* pill = qobject_cast<PasswordPill*>(field_->parentWidget()))
        pill->shake();
}

void LockController::unlock() {
    cancelTouchID();
    for (QTimer* t : std::as_const(timers_)) {
        t->stop();
        t->deleteLater();
    }
    timers_.clear();
    sleep_.releaseAll();
    s_.app.setPresentationOptions(0);
    detachParts();
    screens_.clear();
    ++checkSerial_; // a check still running answers nobody
    checking_ = false;
    field_->setEnabled(true);
    field_->clear();
    failures_ = 0;
    isLocked_ = false;
    if (previousApp_ && !s_.frontmost.isTerminated(*previousApp_))
        s_.frontmost.activate(*previousApp_);
    previousApp_.reset();
    if (onUnlock)
        onUnlock();
    else
        s_.app.terminate();
}

void LockController::screensChanged() {
    cancelTouchID();
    coverScreens();
}

void LockController::detachParts() {
    for (QWidget* w :
         {static_cast<QWidget*>(field_.data()), static_cast<QWidget*>(clock_.data()),
          static_cast<QWidget*>(dateLabel_.data()), static_cast<QWidget*>(message_.data()),
          static_cast<QWidget*>(touchBtn_.data())}) {
        if (w && w->parentWidget())
            w->setParent(nullptr);
    }
}

} // namespace brelwick

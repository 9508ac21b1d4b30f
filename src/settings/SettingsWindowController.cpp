/*
 * Keeps one window for the controller's whole life and swaps the pane inside it. A toolbar click
 * sends the item's object name to pick, which turns it back into a tab for select; select checks
 * the item and replaces the central widget with a newly built pane. A close request only hides the
 * window and is passed on to the owner's callback. Both ways of showing first go through a
 * placement that runs once and leaves a small event filter behind to correct the position when the
 * frame's size is known.
 */
#include "settings/SettingsWindowController.h"

#include "settings/GeneralPane.h"
#include "settings/AwakePane.h"
#include "settings/LockPane.h"
#include "settings/PaneHeader.h"
#include "settings/SymbolIcon.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace brelwick {

namespace {

/// Hides instead of closing, and says so.
class SettingsWindow final : public QMainWindow {
public:
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event cancels the close itself, so the window stays alive for the next
        // showing.
        event->ignore();
        hide();
        if (onClosed)
            onClosed();
    }
};

/// The window manager's frame is known only once the window is on screen: then the window
/// is centred once more, frame and all, unless it has been hidden in between.
class CentreWhenFramed final : public QObject {
public:
    // The window is the parent, so the filter dies with it if neither awaited event arrives.
    CentreWhenFramed(QWidget* window, QPoint centre)
        : QObject(window), window_(window), centre_(centre) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            finish();
        } else if (event->type() == QEvent::Move &&
                   window_->frameGeometry().size() != window_->geometry().size()) {
            // The two sizes differ only once the frame's margins are known, so this is the first
            // moment the whole frame can be centred.
            QRect frame = window_->frameGeometry();
            frame.moveCenter(centre_);
            // Queued, so the window is not moved again while it is still handling this move. The
            // lambda holds its own copies, because the filter may be gone by the time it runs.
            QMetaObject::invokeMethod(
                window_, [window = window_, at = frame.topLeft()] { window->move(at); },
                Qt::QueuedConnection);
            finish();
        }
        return false;
    }

private:
    void finish() {
        // Removed at once, since deleteLater leaves the object alive for a while and the
        // corrective move would otherwise come back here.
        window_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    QPoint centre_;
};

} // namespace

SettingsWindowController::SettingsWindowController(std::optional<PaneServices> panes,
                                                   QObject* parent)
    : QObject(parent), panes_(std::move(panes)), window_(new SettingsWindow),
      toolbar_(new QToolBar) {
    // The cast holds because the initializer list has just created this very type.
    auto* w = static_cast<SettingsWindow*>(window_);
    w->onClosed = [this] { closed(); };
    window_->setWindowTitle(SettingsTexts::windowTitle);
    window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::WindowMinimizeButtonHint);
    // The pane has the fixed size; the window is that plus its menu bar and toolbar.
    window_->layout()->setSizeConstraint(QLayout::SetFixedSize);

    toolbar_->setObjectName(QStringLiteral("brelwick.settings"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* group = new QActionGroup(toolbar_);
    // Checking one item unchecks the others; select relies on this and never unchecks anything.
    group->setExclusive(true);
    for (Tab tab : allTabs) {
        QAction* item = toolbar_->addAction(SymbolIcon::themed(symbol(tab)), title(tab));
        // The object name is the key both ways: toolbarItem finds the action by it and pick
        // receives it.
        item->setObjectName(rawValue(tab));
        item->setCheckable(true);
        group->addAction(item);
        // triggered does not fire for setChecked, so the check made in select cannot lead back
        // into pick.
        connect(item, &QAction::triggered, this, [this, id = rawValue(tab)] { pick(id); });
    }
    window_->addToolBar(Qt::TopToolBarArea, toolbar_);

    // Comes last because it needs the toolbar items. The awake tab does not read general, which
    // the owner can fill only after construction.
    select(Tab::awake);
}

SettingsWindowController::~SettingsWindowController() {
    // The window has no parent to delete it; the toolbar and the current pane go with it as its
    // children.
    delete window_;
}

QAction* SettingsWindowController::toolbarItem(Tab tab) const {
    return toolbar_->findChild<QAction*>(rawValue(tab), Qt::FindDirectChildrenOnly);
}

void SettingsWindowController::pick(const QString& itemIdentifier) {
    if (const auto tab = tabFrom(itemIdentifier))
        select(*tab);
}

void SettingsWindowController::select(Tab tab) {
    selected_ = tab;
    if (QAction* item = toolbarItem(tab))
        item->setChecked(true);
    // Taken before the swap, because the fixed-size layout may resize the window while it has no
    // pane or a new one.
    const QRect frame = window_->geometry();
    // Taking the widget passes its ownership here, hence the delete below; on the first call it is
    // null. The old pane is deleted directly, so select must not be called from code still running
    // inside that pane.
    QWidget* old = window_->takeCentralWidget();
    pane_ = buildPane(tab);
    pane_->setFixedSize(kWidth, kHeight);
    window_->setCentralWidget(pane_);
    delete old;
    window_->setGeometry(frame);
}

// Returns a pane without a parent; setCentralWidget in select takes ownership of it.
QWidget* SettingsWindowController::buildPane(Tab tab) {
    if (tab == Tab::general)
        return new GeneralPane(general);
    if (panes_ && tab == Tab::awake)
        return new AwakePane(*panes_);
    if (panes_ && tab == Tab::lock)
        return new LockPane(*panes_);
    // Without the agent's services (a window on its own), a tab shows its header only.
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(20, 16, 20, 16);
    PaneHeader* header = nullptr;
    switch (tab) {
    case Tab::general:
        Q_UNREACHABLE();
    case Tab::awake:
        header = new PaneHeader(SettingsTexts::awakeHeader, QStringLiteral("eye"),
                                QColor(0x00, 0x7a, 0xff), pane);
        break;
    case Tab::lock:
        header = new PaneHeader(SettingsTexts::lockHeader, QStringLiteral("lock.fill"),
                                QColor(0x58, 0x56, 0xd6), pane);
        break;
    }
    column->addWidget(header);
    column->addStretch(1);
    return pane;
}

void SettingsWindowController::placeOnFirstShowing() {
    if (placed_)
        return;
    // Set before the screen is looked up, so a first showing that finds no screen is not followed
    // by a later attempt.
    placed_ = true;
    // As a dialog without a parent is placed: centred on the screen that has the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window_->layout()->activate(); // the size with the menu bar the owner may have added
    const QPoint centre = screen->availableGeometry().center();
    QRect frame = window_->frameGeometry();
    frame.moveCenter(centre);
    window_->move(frame.topLeft());
    new CentreWhenFramed(window_, centre);
}

void SettingsWindowController::showWindow() {
    placeOnFirstShowing();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SettingsWindowController::showWithoutFocus() {
    placeOnFirstShowing();
    // The attribute matters only while show runs; it is taken back afterwards so that a later
    // showWindow can activate the window.
    window_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window_->show();
    window_->raise();
    window_->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void SettingsWindowController::closed() {
    if (onClose)
        onClose();
}

} // namespace brelwick

#pragma once

#include "settings/GeneralPane.h"
#include "settings/PaneServices.h"
#include "settings/Tab.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QAction;
class QMainWindow;
class QToolBar;
class QWidget;

namespace brelwick {

/// The one settings window: a toolbar of three tabs over the selected pane. Closing only
/// hides it; the same window comes back with its tab and frame.
class SettingsWindowController final : public QObject {
    Q_OBJECT
public:
    /// The size of every pane; the window adds its menu bar and toolbar.
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 600;

    /// Builds the window on the awake tab; it is not shown. Without panes the tabs show only
    /// their headers.
    explicit SettingsWindowController(std::optional<PaneServices> panes = std::nullopt,
                                      QObject* parent = nullptr);
    ~SettingsWindowController() override;

    QMainWindow* window() const { return window_; }
    QToolBar* toolbar() const { return toolbar_; }
    Tab selected() const { return selected_; }
    QWidget* pane() const { return pane_; }
    QAction* toolbarItem(Tab tab) const;

    /// What the general pane reaches, read each time its tab is selected.
    GeneralPaneContext general;

    /// Runs once at each close, after the window has been hidden.
    std::function<void()> onClose;

    /// Shows the pane of tab, keeping the window's frame.
    void select(Tab tab);
    /// The toolbar item's action: a known identifier selects its tab, any other does nothing.
    void pick(const QString& itemIdentifier);
    /// Shows the window and gives it the keyboard; the first time centred on the screen with
    /// the pointer.
    void showWindow();
    /// Shows the window without taking the keyboard from whoever has it.
    void showWithoutFocus();

private:
    QWidget* buildPane(Tab tab);
    void placeOnFirstShowing();
    void closed();

    std::optional<PaneServices> panes_;
    QMainWindow* window_;
    QToolBar* toolbar_;
    QPointer<QWidget> pane_;
    Tab selected_ = Tab::awake;
    bool placed_ = false;
};

} // namespace brelwick

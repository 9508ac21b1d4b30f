#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

namespace brelwick {

class LoginItem;
class LoginItems;
class ToggleSwitch;

/// What the general pane reaches; the actions are the agent's own.
struct GeneralPaneContext {
    LoginItems* loginItems = nullptr;
    QUrl website;
    std::function<void()> openWebsite;
    std::function<void()> reportProblem;
};

/// Who the program is, start at login, the website and the problem report. Made afresh
/// each time its tab is selected, so the switch shows the session's state of that moment.
class GeneralPane final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPane(const GeneralPaneContext& context, QWidget* parent = nullptr);

    /// Null without a login-item service.
    LoginItem* login() const { return login_; }
    ToggleSwitch* loginSwitch() const { return loginSwitch_; }

private:
    LoginItem* login_ = nullptr;
    ToggleSwitch* loginSwitch_ = nullptr;
};

} // namespace brelwick

#pragma once

#include <QObject>

namespace brelwick {

class LoginItems;

/// The "start at login" switch as the pane sees it: set to what the session says when
/// made; every assignment brings the session's record in line, and a failed change turns
/// the switch back to the real state on a later turn, without a word.
class LoginItem final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)
public:
    explicit LoginItem(LoginItems& items, QObject* parent = nullptr);

    bool on() const { return on_; }
    void setOn(bool on);

signals:
    void onChanged(bool on);

private:
    void synchronise();

    LoginItems& items_;
    bool on_;
};

} // namespace brelwick

#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace brelwick {

/// The eye in the tray: its picture, the animation between closed and open, the tooltip,
/// and a menu that is filled afresh each time it opens.
class StatusIcon final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSize = 18;
    static constexpr int kFrameMs = 45;
    static const std::vector<double> kOpening;
    static const std::vector<double> kClosing;

    /// fillMenu empties nothing itself: it gets a cleared menu to fill.
    explicit StatusIcon(std::function<void(QMenu&)> fillMenu, QObject* parent = nullptr);
    ~StatusIcon() override;

    /// The mark at openness t, at 1x and 2x, in the panel's text colour.
    static QIcon iconImage(double t);

    /// Puts the icon into the panel's tray. Made only once a tray exists: the desktop's
    /// tray protocol is chosen when the first tray icon is made, and never again.
    void attachTray();
    bool hasTray() const { return tray_ != nullptr; }
    void show();
    /// Shows the steady picture unless an animation is running.
    void setSteady(double t);
    void setToolTip(const QString& text);
    /// A new animation cuts the running one short.
    void animateIcon(bool opening);
    bool animating() const;
    /// Openness of the last frame drawn.
    double shownT() const { return shownT_; }

    /// Opens the menu at the pointer, filled afresh.
    void showMenu();
    QMenu* menu() const { return menu_; }
    QSystemTrayIcon* tray() const { return tray_; }
    QString toolTip() const { return toolTip_; }

Q_SIGNALS:
    /// A left click (or the host's activation) reached the icon.
    void clicked();

private:
    void setFrame(double t);

    std::function<void(QMenu&)> fillMenu_;
    QMenu* menu_;
    QSystemTrayIcon* tray_ = nullptr;
    QIcon icon_;
    QString toolTip_;
    bool shown_ = false;
    QTimer* animTimer_;
    std::vector<double> frames_;
    std::size_t frame_ = 0;
    double shownT_ = 0;
    double steadyShown_ = -1;
};

} // namespace brelwick

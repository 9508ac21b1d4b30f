#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QColor>
#include <functional>
#include <optional>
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
    /// Pixel sizes offered to the panel, which takes the one its height needs.
    static const std::vector<int> kSizes;
    /// Themed names of the steady pictures, the installed symbolic icons: panels draw
    /// these in their own text colour.
    static const QString kOpenName;
    static const QString kClosedName;
    static constexpr int kFrameMs = 45;
    static const std::vector<double> kOpening;
    static const std::vector<double> kClosing;

    /// fillMenu empties nothing itself: it gets a cleared menu to fill.
    explicit StatusIcon(std::function<void(QMenu&)> fillMenu, QObject* parent = nullptr);
    ~StatusIcon() override;

    /// The mark at openness t, drawn at every size asked in panelText. With no colour
    /// known it is a light eye with a dark rim, which reads on any panel. Only the
    /// steady pictures (closed, open) carry their themed name.
    static QIcon iconImage(double t, const std::optional<QColor>& panelText = std::nullopt);

    /// Puts the icon into the panel's tray. Made only once a tray exists: the desktop's
    /// tray protocol is chosen when the first tray icon is made, and never again.
    void attachTray();
    bool hasTray() const { return tray_ != nullptr; }
    void show();
    /// Shows the steady picture unless an animation is running.
    void setSteady(double t);
    void setToolTip(const QString& text);
    /// The text colour of the panel, as its tray says it; redraws when it changes.
    void setPanelText(const std::optional<QColor>& colour);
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
    std::optional<QColor> panelText_;
    double steadyShown_ = -1;
};

} // namespace brelwick

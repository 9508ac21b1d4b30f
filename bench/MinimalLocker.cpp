// The least a Qt widgets program does to lock: a black override-redirect window on every
// screen and the keyboard and pointer grabbed on the first. The peer of the cold start.
// Black comes from the palette: a style sheet would load Qt's style sheet machinery and
// double the start.
#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<QWidget>> windows;
    for (QScreen* screen : QGuiApplication::screens()) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                        Qt::X11BypassWindowManagerHint |
                                                        Qt::WindowStaysOnTopHint);
        QPalette black = w->palette();
        black.setColor(QPalette::Window, Qt::black);
        w->setPalette(black);
        w->setAutoFillBackground(true);
        w->setGeometry(screen->geometry());
        w->show();
        windows.push_back(std::move(w));
    }
    QWindow* first = windows.front()->windowHandle();
    // The window must be viewable before the server lets it grab.
    auto* retry = new QTimer(&app);
    QObject::connect(retry, &QTimer::timeout, &app, [first, retry] {
        if (first->setKeyboardGrabEnabled(true) && first->setMouseGrabEnabled(true))
            retry->stop();
    });
    retry->start(1);
    return app.exec();
}

#include <QApplication>
#include <gmock/gmock.h>

// Every test binary gets a real QApplication so widgets, timers and D-Bus work.
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

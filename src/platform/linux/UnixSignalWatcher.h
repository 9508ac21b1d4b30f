#pragma once

#include <QObject>

class QSocketNotifier;

namespace brelwick {

/// Turns SIGTERM into a Qt signal on the main thread through a self-pipe:
/// the handler itself only writes one byte.
class UnixSignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void terminateRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace brelwick

#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tolvi {

// SIGTERM and SIGINT end Tolvi as "Quit Tolvi" does: the handler only writes
// a byte to a pipe, and `quit` runs on the main thread when it is read.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitOnSignals() override;

private:
    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tolvi

#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace tolvi {

// How long the studio window shows a notice: 6 seconds from the moment it was
// set (or the window was shown), measured on a clock that keeps running while
// the computer sleeps. A QTimer stands still during a suspend, so the time is
// compared again when it fires and whenever the computer wakes (check()).
class NoticeTimer : public QObject {
    Q_OBJECT
public:
    // Seconds on a clock that counts suspended time too.
    using Clock = std::function<double()>;

    static constexpr double kLifetime = 6.0;

    // `clock` defaults to CLOCK_BOOTTIME.
    explicit NoticeTimer(Clock clock = {}, QObject* parent = nullptr);

    // The 6 seconds start now.
    void start();
    void stop();
    bool running() const { return running_; }
    // Ends a notice whose time has come (after a wake, or when the timer fires).
    void check();

    static double bootTime();

signals:
    void expired();

private:
    void arm(double remaining);

    Clock clock_;
    QTimer timer_;
    double deadline_ = 0;
    bool running_ = false;
};

}  // namespace tolvi

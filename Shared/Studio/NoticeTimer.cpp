#include "Shared/Studio/NoticeTimer.h"

#include <time.h>

#include <cmath>

namespace tolvi {

double NoticeTimer::bootTime() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

NoticeTimer::NoticeTimer(Clock clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : Clock(&NoticeTimer::bootTime)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &NoticeTimer::check);
}

void NoticeTimer::start() {
    running_ = true;
    deadline_ = clock_() + kLifetime;
    arm(kLifetime);
}

void NoticeTimer::stop() {
    running_ = false;
    timer_.stop();
}

void NoticeTimer::check() {
    if (!running_) return;
    const double remaining = deadline_ - clock_();
    if (remaining > 0) {
        arm(remaining);
        return;
    }
    stop();
    emit expired();
}

void NoticeTimer::arm(double remaining) {
    timer_.start(int(std::ceil(std::min(remaining, kLifetime) * 1000.0)));
}

}  // namespace tolvi

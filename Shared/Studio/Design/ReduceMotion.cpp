#include "Shared/Studio/Design/ReduceMotion.h"

namespace tolvi {

namespace {

// 1 or 0 from the environment, else -1.
int environmentValue() {
    const QByteArray value = qgetenv("TOLVI_REDUCE_MOTION").trimmed();
    if (value == "1") return 1;
    if (value == "0") return 0;
    return -1;
}

}  // namespace

ReduceMotion& ReduceMotion::instance() {
    static ReduceMotion* shared = new ReduceMotion;
    return *shared;
}

bool ReduceMotion::enabled() {
    const int forced = environmentValue();
    if (forced >= 0) return forced == 1;
    return instance().system_;
}

void ReduceMotion::setSystemValue(bool reduce) {
    ReduceMotion& self = instance();
    const bool before = enabled();
    self.system_ = reduce;
    const bool after = enabled();
    if (before != after) emit self.changed(after);
}

}  // namespace tolvi

#include "engine/clock.h"

#include "platform/desktop.h"

namespace pelmorand {
namespace {
constexpr double kSinglePrecisionLimit = 131072.0;  // 2^17: float steps are 1/128 s below it
}

double clock_precision(double seconds) {
    if (seconds < kSinglePrecisionLimit && seconds > -kSinglePrecisionLimit) {
        return static_cast<double>(static_cast<float>(seconds));
    }
    return seconds;
}

double clock_now(Desktop& desktop) { return clock_precision(desktop.clock_seconds()); }

bool deadline_passed(Desktop& desktop, double deadline) {
    return clock_now(desktop) > clock_precision(deadline);
}

}  // namespace pelmorand

#include "engine/deadlines.h"

#include "platform/clock.h"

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

double clock_now(Clock& clock) { return clock_precision(clock.seconds_since_start_day()); }

bool deadline_passed(Clock& clock, double deadline) {
    return clock_now(clock) > clock_precision(deadline);
}

}  // namespace pelmorand

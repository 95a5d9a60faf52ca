#pragma once

#include <chrono>

#include "platform/clock.h"

namespace pelmorand {

// The clock every backend uses: the local time of day at start, then a steady counter, so a
// change of the wall clock or midnight never makes it jump or wrap.
class SteadyClock final : public Clock {
public:
    SteadyClock();
    double seconds_since_start_day() override;

private:
    double start_seconds_since_midnight_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace pelmorand

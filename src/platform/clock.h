#pragma once

#include "platform/capability.h"

namespace pelmorand {

// The wall clock the program's deadlines run on.
class Clock : public Capability {
public:
    // Seconds since local midnight of the day the program started, with the fraction of the
    // second. Steady: it keeps counting past midnight instead of wrapping, and never goes back.
    virtual double seconds_since_start_day() = 0;
};

}  // namespace pelmorand

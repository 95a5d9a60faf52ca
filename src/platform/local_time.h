#pragma once

#include <ctime>

#include "platform/capability.h"

namespace pelmorand {

// A moment of the local wall clock, as working hours and the status line read it.
struct LocalTime {
    int weekday = 0;         // 0 Monday … 6 Sunday
    int seconds_of_day = 0;  // 0 … 86399 (a leap second reads as 86399)
    bool operator==(const LocalTime&) const = default;
};

// The wall-clock time at `moment` in the local time zone (summer time applied): across a change
// of summer time it jumps as the clock on the wall does. {0, 0} when it cannot be read.
LocalTime local_time_at(std::time_t moment);

// The local wall clock (time zone and summer time applied), unlike Clock, which is steady.
class LocalClock : public Capability {
public:
    virtual LocalTime now() = 0;
};

// The system's local clock: local_time_at the present moment.
class SystemLocalClock final : public LocalClock {
public:
    LocalTime now() override;
};

}  // namespace pelmorand

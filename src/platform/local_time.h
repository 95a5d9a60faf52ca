#pragma once

#include "platform/capability.h"

namespace pelmorand {

// A moment of the local wall clock, as working hours and the status line read it.
struct LocalTime {
    int weekday = 0;         // 0 Monday … 6 Sunday
    int seconds_of_day = 0;  // 0 … 86399 (a leap second reads as 86399)
    bool operator==(const LocalTime&) const = default;
};

// The local wall clock (time zone and summer time applied), unlike Clock, which is steady.
class LocalClock : public Capability {
public:
    virtual LocalTime now() = 0;
};

// The system's local clock (localtime_r, or localtime_s on Windows).
class SystemLocalClock final : public LocalClock {
public:
    LocalTime now() override;
};

}  // namespace pelmorand

#pragma once

#include "engine/preferences.h"
#include "platform/local_time.h"

namespace pelmorand {

// Whether `now` lies within the working hours (always, when they are off).
//
// A day's hours start on a ticked day at from_minute and last until to_minute: the same day when
// to_minute is later, else the next day (from 22:00 to 06:00 on a ticked Monday covers Monday
// 22:00 to Tuesday 06:00, whether Tuesday is ticked or not; Monday 03:00 belongs to Sunday's
// hours). Equal times give hours of a whole day, from that time to the same time the next day.
bool within_working_hours(const WorkingHours& hours, LocalTime now);

}  // namespace pelmorand

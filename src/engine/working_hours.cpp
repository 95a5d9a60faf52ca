#include "engine/working_hours.h"

namespace pelmorand {

bool within_working_hours(const WorkingHours& hours, LocalTime now) {
    if (!hours.enabled) {
        return true;
    }
    const int minute = now.seconds_of_day / 60;
    const int day = ((now.weekday % 7) + 7) % 7;
    const int day_before = (day + 6) % 7;
    if (hours.to_minute > hours.from_minute) {
        return hours.days[day] && minute >= hours.from_minute && minute < hours.to_minute;
    }
    // Across midnight: the evening part belongs to today, the early part to the day before.
    if (hours.days[day] && minute >= hours.from_minute) {
        return true;
    }
    return hours.days[day_before] && minute < hours.to_minute;
}

}  // namespace pelmorand

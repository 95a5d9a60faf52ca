#include "platform/local_time.h"

#include <algorithm>
#include <ctime>

namespace pelmorand {

LocalTime local_time_at(std::time_t t) {
    std::tm parts{};
#ifdef _WIN32
    if (localtime_s(&parts, &t) != 0) return {};
#else
    if (localtime_r(&t, &parts) == nullptr) return {};
#endif
    // tm_wday counts from Sunday; the program's week starts on Monday.
    const int weekday = (parts.tm_wday + 6) % 7;
    const int seconds = parts.tm_hour * 3600 + parts.tm_min * 60 + std::min(parts.tm_sec, 59);
    return {weekday, seconds};
}

LocalTime SystemLocalClock::now() {
    return local_time_at(std::time(nullptr));
}

}  // namespace pelmorand

#include "platform/steady_clock.h"

#include <ctime>

namespace pelmorand {
namespace {

double local_seconds_since_midnight() {
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const std::time_t whole = system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &whole);
#else
    localtime_r(&whole, &local);
#endif
    const double fraction =
        duration<double>(now - system_clock::from_time_t(whole)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace

SteadyClock::SteadyClock()
    : start_seconds_since_midnight_(local_seconds_since_midnight()),
      start_(std::chrono::steady_clock::now()) {}

double SteadyClock::seconds_since_start_day() {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    return start_seconds_since_midnight_ + elapsed.count();
}

}  // namespace pelmorand

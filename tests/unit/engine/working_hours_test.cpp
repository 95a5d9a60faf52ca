#include "engine/working_hours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "engine/status_line.h"
#include "platform/local_time.h"

namespace pelmorand {
namespace {

constexpr int kMon = 0, kTue = 1, kFri = 4, kSat = 5, kSun = 6;

LocalTime at(int weekday, int hour, int minute, int second = 0) {
    return {weekday, hour * 3600 + minute * 60 + second};
}

WorkingHours hours(int from_h, int from_m, int to_h, int to_m,
                   std::array<bool, 7> days = {true, true, true, true, true, false, false}) {
    WorkingHours h;
    h.enabled = true;
    h.days = days;
    h.from_minute = from_h * 60 + from_m;
    h.to_minute = to_h * 60 + to_m;
    return h;
}

struct HoursCase {
    const char* name;
    WorkingHours hours;
    LocalTime now;
    bool within;
};

const std::array<bool, 7> kMondayOnly{true, false, false, false, false, false, false};
const std::array<bool, 7> kSundayOnly{false, false, false, false, false, false, true};

class WithinWorkingHours : public ::testing::TestWithParam<HoursCase> {};

TEST_P(WithinWorkingHours, Decides) {
    EXPECT_EQ(within_working_hours(GetParam().hours, GetParam().now), GetParam().within);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithinWorkingHours,
    ::testing::Values(
        HoursCase{"OffMeansAlways", WorkingHours{}, at(kSun, 3, 0), true},
        HoursCase{"DayTimeInside", hours(8, 0, 18, 0), at(kTue, 12, 0), true},
        HoursCase{"FromIsInside", hours(8, 0, 18, 0), at(kTue, 8, 0), true},
        HoursCase{"LastSecondBeforeToIsInside", hours(8, 0, 18, 0), at(kTue, 17, 59, 59), true},
        HoursCase{"ToIsOutside", hours(8, 0, 18, 0), at(kTue, 18, 0), false},
        HoursCase{"BeforeFromIsOutside", hours(8, 0, 18, 0), at(kTue, 7, 59, 59), false},
        HoursCase{"UntickedDayIsOutside", hours(8, 0, 18, 0), at(kSat, 12, 0), false},
        HoursCase{"NoDaysNeverInside", hours(8, 0, 18, 0, {}), at(kTue, 12, 0), false},
        HoursCase{"AcrossMidnightEveningOfTickedDay", hours(22, 0, 6, 0, kMondayOnly),
                  at(kMon, 23, 0), true},
        HoursCase{"AcrossMidnightMorningAfterTickedDay", hours(22, 0, 6, 0, kMondayOnly),
                  at(kTue, 5, 59), true},
        HoursCase{"AcrossMidnightEndsAtTo", hours(22, 0, 6, 0, kMondayOnly), at(kTue, 6, 0), false},
        HoursCase{"AcrossMidnightMorningOfTickedDayBelongsToDayBefore",
                  hours(22, 0, 6, 0, kMondayOnly), at(kMon, 3, 0), false},
        HoursCase{"AcrossMidnightEveningOfUntickedDay", hours(22, 0, 6, 0, kMondayOnly),
                  at(kTue, 23, 0), false},
        HoursCase{"AcrossMidnightMiddayOutside", hours(22, 0, 6, 0), at(kTue, 12, 0), false},
        HoursCase{"SundayNightRunsIntoMonday", hours(22, 0, 6, 0, kSundayOnly), at(kMon, 1, 0),
                  true},
        HoursCase{"FridayNightRunsIntoSaturday", hours(22, 0, 6, 0), at(kSat, 2, 0), true},
        HoursCase{"ToMidnightCoversTheEvening", hours(8, 0, 0, 0), at(kFri, 23, 59), true},
        HoursCase{"EqualTimesAreAWholeDay", hours(8, 0, 8, 0, kMondayOnly), at(kTue, 7, 59), true},
        HoursCase{"EqualTimesEndTheNextDay", hours(8, 0, 8, 0, kMondayOnly), at(kTue, 8, 0),
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The Windows C run-time reads TZ without a zone's rules of summer time: the table below is
// pinned where the C library knows the zone.
#ifndef _WIN32

// TZ set for as long as the object lives, the old value back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

// Europe/Berlin from the time zone database, or (where it is not installed) the same rules
// written out: CET, and CEST from the last Sunday of March 02:00 to the last Sunday of October
// 03:00.
const char* berlin_zone() {
    return std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")
               ? "Europe/Berlin"
               : "CET-1CEST,M3.5.0,M10.5.0/3";
}

// Two days around a change of summer time, minute by minute as they pass: how many minutes lie
// within the hours, and how many different wall-clock minutes those are.
struct ChangeDayCase {
    const char* name;
    WorkingHours hours;
    std::time_t saturday_noon;  // 12:00 UTC on the Saturday before the change
    int minutes_passed;
    int wall_clock_minutes;
};

// 2026-03-29 02:00 CET becomes 03:00 CEST; 2026-10-25 03:00 CEST becomes 02:00 CET.
constexpr std::time_t kBeforeSpringChange = 1774699200;  // 2026-03-28 12:00 UTC
constexpr std::time_t kBeforeAutumnChange = 1792843200;  // 2026-10-24 12:00 UTC
const std::array<bool, 7> kSaturdayOnly{false, false, false, false, false, true, false};

class WorkingHoursAcrossSummerTime : public ::testing::TestWithParam<ChangeDayCase> {};

// The hours follow the wall clock: the skipped spring hour never comes, and the repeated autumn
// hour counts twice.
TEST_P(WorkingHoursAcrossSummerTime, FollowTheWallClock) {
    const ScopedTimeZone berlin(berlin_zone());
    ASSERT_EQ(local_time_at(kBeforeSpringChange), at(kSat, 13, 0)) << "the zone is not in force";
    int passed = 0;
    std::set<LocalTime, bool (*)(const LocalTime&, const LocalTime&)> wall_clock(
        [](const LocalTime& a, const LocalTime& b) {
            return a.weekday != b.weekday ? a.weekday < b.weekday
                                          : a.seconds_of_day < b.seconds_of_day;
        });
    for (std::time_t t = GetParam().saturday_noon; t < GetParam().saturday_noon + 48 * 3600;
         t += 60) {
        const LocalTime now = local_time_at(t);
        if (within_working_hours(GetParam().hours, now)) {
            ++passed;
            wall_clock.insert(now);
        }
    }
    EXPECT_EQ(passed, GetParam().minutes_passed);
    EXPECT_EQ(static_cast<int>(wall_clock.size()), GetParam().wall_clock_minutes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkingHoursAcrossSummerTime,
    ::testing::Values(
        ChangeDayCase{"SkippedSpringHourNeverComes", hours(2, 0, 3, 0, kSundayOnly),
                      kBeforeSpringChange, 0, 0},
        ChangeDayCase{"SpringMorningAroundTheSkippedHourIsAnHourShorter",
                      hours(0, 0, 6, 0, kSundayOnly), kBeforeSpringChange, 5 * 60, 5 * 60},
        ChangeDayCase{"SpringNightAcrossTheChangeIsAnHourShorter",
                      hours(22, 0, 6, 0, kSaturdayOnly), kBeforeSpringChange, 7 * 60, 7 * 60},
        ChangeDayCase{"SpringDayAfterTheChangeIsWhole", hours(8, 0, 18, 0, kSundayOnly),
                      kBeforeSpringChange, 10 * 60, 10 * 60},
        ChangeDayCase{"RepeatedAutumnHourCountsTwice", hours(2, 0, 3, 0, kSundayOnly),
                      kBeforeAutumnChange, 2 * 60, 60},
        ChangeDayCase{"AutumnNightAcrossTheChangeIsAnHourLonger", hours(22, 0, 6, 0, kSaturdayOnly),
                      kBeforeAutumnChange, 9 * 60, 8 * 60},
        ChangeDayCase{"AutumnDayAfterTheChangeIsWhole", hours(8, 0, 18, 0, kSundayOnly),
                      kBeforeAutumnChange, 10 * 60, 10 * 60}),
    [](const auto& info) { return std::string(info.param.name); });

#endif  // _WIN32

struct StatusCase {
    const char* name;
    RunStatus status;
    const char* line;
};

class StatusLineText : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineText, Reads) {
    EXPECT_EQ(status_line(GetParam().status), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLineText,
    ::testing::Values(
        StatusCase{"Idle", {RunStatus::Kind::Idle, 0, 0}, "idle"},
        StatusCase{"AutorunOff", {RunStatus::Kind::AutorunOff, 0, 0}, "autorun off"},
        StatusCase{"RunningSince",
                   {RunStatus::Kind::Running, 9 * 3600 + 5 * 60 + 7, 0},
                   "running since 09:05:07"},
        StatusCase{
            "RunningSinceMidnight", {RunStatus::Kind::Running, 0, 0}, "running since 00:00:00"},
        StatusCase{"AutorunRoundsUp", {RunStatus::Kind::AutorunIn, 0, 12.1}, "autorun in 13 s"},
        StatusCase{"AutorunWholeSeconds", {RunStatus::Kind::AutorunIn, 0, 20}, "autorun in 20 s"},
        StatusCase{"AutorunDueSaysOne", {RunStatus::Kind::AutorunIn, 0, -0.5}, "autorun in 1 s"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmorand

#include "engine/working_hours.h"

#include <gtest/gtest.h>

#include "engine/status_line.h"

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

#pragma once

#include <array>

namespace pelmorand {

// The days and hours in which the autorun may start a run.
struct WorkingHours {
    static constexpr int kMinutesPerDay = 24 * 60;

    bool enabled = false;
    // Monday first; Monday to Friday by default.
    std::array<bool, 7> days{true, true, true, true, true, false, false};
    int from_minute = 8 * 60;  // minutes after local midnight, 0 … 1439
    int to_minute = 18 * 60;   // the same; not after from_minute: the hours run across midnight
    bool operator==(const WorkingHours&) const = default;
};

// The program's preferences beyond the main window's settings (kept in pelmorand.ini).
struct Preferences {
    bool keep_awake = true;    // the session stays awake while a run is on
    bool stop_on_lock = true;  // a lock of the session ends a run and holds the autorun
    WorkingHours working_hours;
    bool tray_icon = true;  // an icon in the tray where the desktop has one
    bool operator==(const Preferences&) const = default;
};

}  // namespace pelmorand

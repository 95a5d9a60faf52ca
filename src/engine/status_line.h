#pragma once

#include <string>

namespace pelmorand {

// What the program is doing, in the one line `--status` prints and the tray's tooltip shows.
struct RunStatus {
    enum class Kind {
        Running,     // a run is on: "running since HH:MM:SS"
        AutorunIn,   // the autorun counts down: "autorun in N s"
        AutorunOff,  // the autorun is switched off in the window: "autorun off"
        Idle,        // no run, and the autorun waits (a lock, outside the working hours, a
                     // pending capture, a desktop that refused a run's session): "idle"
    };
    Kind kind = Kind::Idle;
    int started_seconds_of_day = 0;  // Running: the local time the run started
    double autorun_in_seconds = 0;   // AutorunIn: time left, rounded up to whole seconds
};

std::string status_line(const RunStatus& status);

}  // namespace pelmorand

#include "engine/status_line.h"

#include <cmath>
#include <cstdio>

namespace pelmorand {

std::string status_line(const RunStatus& status) {
    switch (status.kind) {
        case RunStatus::Kind::Running: {
            const int s = ((status.started_seconds_of_day % 86400) + 86400) % 86400;
            char text[32];
            std::snprintf(text, sizeof text, "running since %02d:%02d:%02d", s / 3600, s / 60 % 60,
                          s % 60);
            return text;
        }
        case RunStatus::Kind::AutorunIn: {
            // Never "autorun in 0 s" while it has not started, nor a negative count.
            const double left = std::ceil(status.autorun_in_seconds);
            const long long n = left < 1 ? 1 : left > 1e12 ? 1000000000000LL : (long long)left;
            return "autorun in " + std::to_string(n) + " s";
        }
        case RunStatus::Kind::AutorunOff: return "autorun off";
        case RunStatus::Kind::Idle: break;
    }
    return "idle";
}

}  // namespace pelmorand

#pragma once

#include <optional>

namespace pelmorand {

// The session's idle time between the desktop's answers, however it answers: Mutter's idle
// monitor gives a count in milliseconds now and then; ext-idle-notify-v1 says only that the user
// has been idle for its threshold, and when they came back. Both come down to when the user's
// last input was. Times are the caller's clock in seconds.
class IdleEstimate {
public:
    // The desktop counted `idle_seconds` of idleness at `now`.
    void counted(double idle_seconds, double now);
    // The user came back: input at this moment.
    void active() { last_input_.reset(); }
    // Seconds since the last input; 0 while nothing is known or the user is active.
    double seconds(double now) const;

private:
    std::optional<double> last_input_;
};

// Where a Wayland session's idle time comes from: Mutter's idle monitor or ext-idle-notify-v1.
class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;
    // Seconds since the user's last input; 0 while not yet known (as if the user were active, so
    // no autorun comes early).
    virtual double idle_seconds() = 0;
};

}  // namespace pelmorand

#pragma once

// Windows judged by the monitor's picture, where the accessibility tree cannot tell (on Wayland
// a minimised window still reads as showing). Mutter 43 at times stops sending pictures on a
// stream in the middle of a window's zoom-in and holds the half-grown picture until something
// else changes, so a judgement the robot's stream does not confirm is taken again on a new
// stream, which shows the monitor as it is.

#include <chrono>
#include <optional>
#include <string>

#include "tests/wayland/support/gnome_robot.h"

namespace pelmorand::wayland_e2e {

// How far a pixel's colour may drift (the focus changes a window's look a little) and still
// count as the same.
inline constexpr int kWindowTolerance = 24;

// What the windows shown over `desktop` look like once their bounds have stood still for
// `still`: a new stream's picture and those bounds. Nothing when they keep changing for `within`.
struct StillWindows {
    Frame picture;
    Rect bounds;
};
std::optional<StillWindows> windows_standing_still(const GnomeRobot& robot, const Frame& desktop,
                                                   std::chrono::milliseconds still,
                                                   std::chrono::milliseconds within);

// A window that comes beside windows already shown: a window's worth of pixels that differ
// from the picture of those alone, outside their bounds.
class WindowBeside {
public:
    WindowBeside(const GnomeRobot& robot, StillWindows others) : robot_(robot), others_(others) {}

    // Its bounds on the robot's stream now, when it shows.
    std::optional<Rect> bounds() const { return bounds_on(robot_.frame()); }
    // Whether it comes to show (`shows`) or goes within the time, judged on a new stream when
    // the robot's stream has not shown it.
    bool shows(bool shows, std::chrono::milliseconds within) const;
    // Saves the picture of the others alone in the test's temporary folder, for a failure's
    // message; returns its path.
    std::string keep_others_picture(const std::string& name) const;

private:
    std::optional<Rect> bounds_on(const Frame& picture) const;

    const GnomeRobot& robot_;
    StillWindows others_;
};

// "W×H at X,Y", for messages.
std::string describe(const Rect& r);

}  // namespace pelmorand::wayland_e2e

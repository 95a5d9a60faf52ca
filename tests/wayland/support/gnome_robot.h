#pragma once

// The test robot on a headless GNOME session (scripts/with-gnome-session.sh): it plays the user
// and reads back what the compositor shows, through Mutter's own D-Bus APIs
// (org.gnome.Mutter.RemoteDesktop, .ScreenCast, .IdleMonitor), which any unsandboxed client may
// use without a dialog. Only tests use them; the program goes through the desktop portals.
//
// The robot needs a QCoreApplication (the D-Bus signals arrive through its event loop); its
// waits keep that loop turning.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/support/x_display.h"  // Point

namespace pelmorand::wayland_e2e {

using e2e::Point;

// Whether this process runs inside the private session of scripts/with-gnome-session.sh.
bool in_gnome_session();

// scripts/with-gnome-session.sh of this source tree.
std::string gnome_session_script();

// Polls `condition` until it holds or `timeout` has passed, turning the Qt event loop meanwhile;
// returns whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10),
                std::chrono::milliseconds poll = std::chrono::milliseconds(20));

// Mutter's idle time of the session, in ms (org.gnome.Mutter.IdleMonitor.GetIdletime); nothing
// when Mutter does not answer.
std::optional<std::uint64_t> session_idle_ms();

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Point centre() const { return Point{x + width / 2, y + height / 2}; }
    bool contains(Point p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    bool operator==(const Rect&) const = default;
};

// One picture of the monitor, 4 bytes a pixel in the stream's order, rows `stride` bytes apart.
struct Frame {
    int width = 0;
    int height = 0;
    int stride = 0;
    bool bgr = true;  // blue first (BGRx/BGRA), else red first (RGBx/RGBA)
    std::vector<std::uint8_t> bytes;
    std::uint64_t serial = 0;  // counts the pictures the stream delivered

    bool empty() const { return bytes.empty(); }
    // {red, green, blue} at (x, y).
    std::array<int, 3> rgb(int x, int y) const;
    // The pixels whose colour differs from `colour` by more than `tolerance` in some channel.
    long count_unlike(std::array<int, 3> colour, int tolerance) const;
    // The pixels of exactly-ish (within `tolerance`) `colour`.
    long count_like(std::array<int, 3> colour, int tolerance) const;
    // The bounding box of the pixels within `tolerance` of `colour` inside `area` (the whole
    // picture when empty), when at least `at_least` of them are there.
    std::optional<Rect> find(std::array<int, 3> colour, int tolerance, long at_least,
                             Rect area = {}) const;
    // The pixels that differ from the same pixel of `before` by more than `tolerance` in some
    // channel (every pixel when the sizes differ).
    long count_changed(const Frame& before, int tolerance) const;
    // The bounds of the pixels that differ from `before` as count_changed counts them, leaving
    // out those inside `apart_from`, when at least `at_least` of them are there.
    std::optional<Rect> changed_area(const Frame& before, int tolerance, long at_least,
                                     Rect apart_from = {}) const;
    bool save_ppm(const std::string& path) const;
};

// A Mutter remote-desktop session with a screencast of the monitor in it: its virtual pointer and
// keyboard play a person at the machine, its stream shows the picture and, in the cursor
// metadata, where the pointer is. Two of them are two independent people (say, the program's
// portal session and the user's own hand show up the same way to the compositor).
class GnomeRobot {
public:
    // Starts the sessions and, when `watch`, reads the stream and waits for its first picture
    // (a robot that only plays a person's hand needs no picture); throws std::runtime_error
    // with the reason when the session is not there.
    explicit GnomeRobot(bool watch = true);
    ~GnomeRobot();
    GnomeRobot(const GnomeRobot&) = delete;
    GnomeRobot& operator=(const GnomeRobot&) = delete;

    // The monitor's size in logical pixels, as the stream reports it.
    Point monitor_size() const;

    // Input, each call waiting for Mutter's reply so that the next one cannot overtake it.
    void move_to(Point p);
    void move_by(double dx, double dy);
    void button(bool pressed);
    void click_at(Point p);
    // A click at a person's pace: the pointer arrives (read back from the compositor), rests a
    // moment, then the button goes down and up. GTK 4 windows ignore a press that follows the
    // move at once.
    void click_like_a_person(Point p);
    void key(std::uint32_t keysym, bool pressed);
    void tap_key(std::uint32_t keysym);
    // Mutter 43 drops the first key of a new virtual keyboard: a tap of Shift wakes it.
    void wake_keyboard();

    // Where the compositor last showed the pointer; nothing before it first moved.
    std::optional<Point> pointer() const;
    // The newest picture of the monitor.
    Frame frame() const;
    // The monitor as it is now, from a recording started for it. Mutter sends a picture only
    // where something was redrawn, and under load the last step of an animation may never reach
    // the stream: its newest picture then stays a step behind the screen until the next redraw.
    // A new recording begins with the whole monitor. Costs a screencast session (some 100 ms).
    Frame fresh_frame() const;
    // The picture once it has stopped changing (two looks 300 ms apart agree within
    // `tolerance`); nothing when it keeps changing for `within`.
    std::optional<Frame> settled_frame(std::chrono::milliseconds within, int tolerance = 12) const;
    // Counts the buffers the stream delivered (pictures and pointer-only updates).
    std::uint64_t buffers_seen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// X keysyms the tests press.
inline constexpr std::uint32_t kKeyReturn = 0xff0d;
inline constexpr std::uint32_t kKeyEscape = 0xff1b;
inline constexpr std::uint32_t kKeyTab = 0xff09;
inline constexpr std::uint32_t kKeySpace = 0x0020;
inline constexpr std::uint32_t kKeyShiftL = 0xffe1;
inline constexpr std::uint32_t kKeySuperL = 0xffeb;
inline constexpr std::uint32_t kKeyH = 0x0068;

}  // namespace pelmorand::wayland_e2e

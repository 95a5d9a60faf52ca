#pragma once

#include <cstdint>
#include <string>

namespace pelmorand {

struct RunState;

// The capture's "Info" window without its widgets: the two steps of a capture and the switch
// "do not show this window again", whose value the window copies into RunState::info_window_hidden. A
// window that is shown again is a new load: its box starts unchecked.
class InfoWindowModel {
public:
    static constexpr int kTimerIntervalMs = 90;
    static constexpr const char* kSteps =
        "1. Select your clickposition by moving the mouse.\r\n2. Press ENTER.";

    explicit InfoWindowModel(RunState& state) : state_(state) {}

    // The window loads: sets the caption and copies the (unchecked) box into info_window_hidden.
    void load();
    // Every 90 ms while the window is open: copies the box into info_window_hidden, so checking it takes
    // effect at once and unchecking it before the window closes undoes it.
    void on_idle_watch_tick();
    // The user ticked or cleared the box; read by the next tick.
    void set_dont_show_again(int16_t value) { dont_show_again_ = value; }

    int16_t dont_show_again() const { return dont_show_again_; }
    const std::string& caption() const { return caption_; }

private:
    void copy_dont_show_again();

    RunState& state_;
    int16_t dont_show_again_ = 0;
    std::string caption_;
};

}  // namespace pelmorand

#pragma once

#include <cstdint>
#include <string>

namespace pelmorand {

struct RunState;

// The capture's "Info" window without its widgets: the two steps of a capture and the switch
// "do not show this window again", whose value the window copies into RunState::hide_info. A
// window that is shown again is a new load: its box starts unchecked.
class InfoWindowModel {
public:
    static constexpr int kTimerIntervalMs = 90;
    static constexpr const char* kSteps =
        "1. Select your clickposition by moving the mouse.\r\n2. Press ENTER.";

    explicit InfoWindowModel(RunState& state) : state_(state) {}

    // The window loads: sets the caption and copies the (unchecked) box into hide_info.
    void load();
    // Every 90 ms while the window is open: copies the box into hide_info, so checking it takes
    // effect at once and unchecking it before the window closes undoes it.
    void timer1_tick();
    // The user ticked or cleared the box; read by the next tick.
    void set_check1(int16_t value) { check1_ = value; }

    int16_t check1() const { return check1_; }
    const std::string& label1() const { return label1_; }

private:
    void copy_check1();

    RunState& state_;
    int16_t check1_ = 0;
    std::string label1_;
};

}  // namespace pelmorand

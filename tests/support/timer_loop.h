#pragma once

#include <functional>

#include "tests/support/fake_desktop.h"
#include "ui/main_window_model.h"

namespace pelmorand::testing {

// Plays the toolkit's timers against a fake clock: moves the clock in 10 ms steps and fires
// the idle watch, the run ticker, the capture poll and the list-load poll of the model at their
// intervals while the model keeps them enabled, as the event loop would. A timer that gets enabled
// starts counting its interval from then.
class TimerLoop {
public:
    TimerLoop(MainWindowModel& model, FakeDesktop& desktop) : model_(model), desktop_(desktop) {}

    // Runs for `seconds`; `each_step` (optional) runs before the timers of every 10 ms step,
    // for a test to play the user.
    void run_for(double seconds, const std::function<void()>& each_step = {});
    // Runs until `done` holds or `seconds` pass; returns whether it held.
    bool run_until(const std::function<bool()>& done, double seconds);

private:
    struct Timer {
        bool was_enabled = false;
        int elapsed_ms = 0;
    };
    void step(const std::function<void()>& each_step);
    void fire(Timer& timer, const TimerControl& control, void (MainWindowModel::*tick)());

    MainWindowModel& model_;
    FakeDesktop& desktop_;
    Timer idle_watch_timer_, run_ticker_timer_, capture_poll_timer_, list_load_poll_timer_;
};

}  // namespace pelmorand::testing

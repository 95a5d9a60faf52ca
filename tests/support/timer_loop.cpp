#include "tests/support/timer_loop.h"

namespace pelmorand::testing {
namespace {
constexpr int kStepMs = 10;
}

void TimerLoop::fire(Timer& timer, const TimerControl& control,
                     void (MainWindowModel::*tick)()) {
    if (!control.enabled) {
        timer.was_enabled = false;
        return;
    }
    if (!timer.was_enabled) {
        timer.was_enabled = true;
        timer.elapsed_ms = 0;
    }
    timer.elapsed_ms += kStepMs;
    if (control.interval_ms > 0 && timer.elapsed_ms >= control.interval_ms) {
        timer.elapsed_ms = 0;
        (model_.*tick)();
    }
}

void TimerLoop::step(const std::function<void()>& each_step) {
    desktop_.advance(kStepMs / 1000.0);
    if (each_step) each_step();
    const Controls& c = model_.controls();
    fire(idle_watch_timer_, c.idle_watch, &MainWindowModel::on_idle_watch_tick);
    fire(run_ticker_timer_, c.run_ticker, &MainWindowModel::on_run_tick);
    fire(capture_poll_timer_, c.capture_poll, &MainWindowModel::on_capture_poll);
    fire(list_load_poll_timer_, c.list_load_poll, &MainWindowModel::on_list_load_poll);
}

void TimerLoop::run_for(double seconds, const std::function<void()>& each_step) {
    const int steps = static_cast<int>(seconds * 1000 / kStepMs + 0.5);
    for (int i = 0; i < steps; ++i) step(each_step);
}

bool TimerLoop::run_until(const std::function<bool()>& done, double seconds) {
    const int steps = static_cast<int>(seconds * 1000 / kStepMs + 0.5);
    for (int i = 0; i < steps; ++i) {
        if (done()) return true;
        step({});
    }
    return done();
}

}  // namespace pelmorand::testing

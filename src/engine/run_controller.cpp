#include "engine/run_controller.h"

#include "engine/click_sequencer.h"
#include "engine/clock.h"
#include "engine/controls.h"
#include "engine/mouse_mover.h"
#include "engine/numbers.h"
#include "engine/run_state.h"
#include "platform/desktop.h"

namespace pelmorand {
namespace {
constexpr int kIdleWatchMs = 100;
constexpr int kRunTickMs = 50;
constexpr int kEnterPollMs = 50;
constexpr double kStartupExtraSeconds = 3;
constexpr double kGraceSeconds = 1;
}  // namespace

double RunController::autorun_seconds() const { return text_value(controls_.text2); }

void RunController::form_load() {
    state_.form_ready = false;
    hooks_.load_all();
    state_.autorun_at = clock_now(desktop_) + autorun_seconds() + kStartupExtraSeconds;
    controls_.timer1.enabled = true;
    controls_.timer2.enabled = false;
    controls_.timer3.enabled = false;
    controls_.timer1.interval_ms = kIdleWatchMs;
    controls_.timer2.interval_ms = kRunTickMs;
    controls_.timer3.interval_ms = kEnterPollMs;
    controls_.window_state = WindowState::Normal;
    const ScreenSize screen = desktop_.screen_size();
    state_.center_x = to_int32(screen.width / 2);
    state_.center_y = to_int32(screen.height / 2);
    state_.max_radius = to_int32(state_.center_y * 0.9);
    state_.shrinking = false;
}

void RunController::idle_tick() {
    state_.form_ready = true;
    // The view applies the fixed outer size whenever the state is normal after this tick.
    if (controls_.window_state == WindowState::Maximised) {
        controls_.window_state = WindowState::Normal;
    }
    controls_.command1_enabled = controls_.list_source == ListSource::HtmlList;

    if (controls_.check3 != 0) {
        state_.autorun_at = clock_now(desktop_) + autorun_seconds();
        return;
    }
    if (deadline_passed(desktop_, state_.autorun_at)) {
        if (autorun_seconds() < 1) {
            controls_.text2 = "1";
        }
        controls_.timer1.enabled = false;
        run();
        desktop_.beep();
        return;
    }
    const ScreenPoint read = desktop_.cursor_pos();
    state_.cursor_x = to_int16(read.x);
    state_.cursor_y = to_int16(read.y);
    if (state_.last_y != state_.cursor_y || state_.last_x != state_.cursor_x) {
        state_.autorun_at = clock_now(desktop_) + autorun_seconds();
    }
    state_.last_x = state_.cursor_x;
    state_.last_y = state_.cursor_y;
}

void RunController::run() {
    controls_.timer2.enabled = true;
    hide_me();
    if (controls_.list_source != ListSource::Disabled) {
        state_.next_load_at = clock_now(desktop_) + text_value(controls_.text3);
        hooks_.load_links();
    }
    state_.step = -1;
    state_.watch_from = clock_now(desktop_) + kGraceSeconds;
    hooks_.save_all();
}

void RunController::run_tick() {
    if (controls_.check2 == 1 && deadline_passed(desktop_, state_.next_click_at)) {
        click_transition(state_, desktop_);
    }
    if (controls_.list_source != ListSource::Disabled &&
        deadline_passed(desktop_, state_.next_load_at)) {
        hooks_.open_next_link();
    }
    if (controls_.check1 == 1) {
        if (move_mouse(state_, desktop_) == MoverStep::UserMoved) {
            stop_run();
        }
    } else {
        watch_mouse();
    }
}

void RunController::watch_mouse() {
    const ScreenPoint read = desktop_.cursor_pos();
    state_.cursor_x = to_int16(read.x);
    state_.cursor_y = to_int16(read.y);
    if (deadline_passed(desktop_, state_.watch_from) &&
        (state_.last_y != state_.cursor_y || state_.cursor_x != state_.last_x)) {
        stop_run();
        return;
    }
    state_.last_x = state_.cursor_x;
    state_.last_y = state_.cursor_y;
}

void RunController::stop_run() {
    desktop_.beep();
    controls_.timer2.enabled = false;
    state_.autorun_at = clock_now(desktop_) + autorun_seconds();
    controls_.timer1.enabled = true;
    show_me();
}

void RunController::hide_me() { controls_.window_state = WindowState::Minimised; }

void RunController::show_me() { controls_.window_state = WindowState::Normal; }

}  // namespace pelmorand

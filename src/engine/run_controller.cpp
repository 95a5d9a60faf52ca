#include "engine/run_controller.h"

#include <algorithm>
#include <optional>

#include "engine/click_sequencer.h"
#include "engine/deadlines.h"
#include "engine/controls.h"
#include "engine/mouse_mover.h"
#include "engine/numbers.h"
#include "engine/run_state.h"
#include "engine/working_hours.h"
#include "platform/desktop.h"

namespace pelmorand {
namespace {
constexpr int kIdleWatchMs = 100;
constexpr int kRunTickMs = 50;
constexpr int kEnterPollMs = 50;
constexpr double kStartupExtraSeconds = 3;
constexpr double kGraceSeconds = 1;
}  // namespace

double RunController::autorun_seconds() const { return text_value(controls_.autorun_seconds); }

void RunController::start_up() {
    state_.window_ready = false;
    hooks_.restore_settings();
    state_.autorun_at = clock_now(desktop_.clock) + autorun_seconds() + kStartupExtraSeconds;
    controls_.idle_watch.enabled = true;
    controls_.run_ticker.enabled = false;
    controls_.capture_poll.enabled = false;
    controls_.idle_watch.interval_ms = kIdleWatchMs;
    controls_.run_ticker.interval_ms = kRunTickMs;
    controls_.capture_poll.interval_ms = kEnterPollMs;
    controls_.window_state = WindowState::Normal;
    centre_on_primary_monitor();
    state_.shrinking = false;
}

void RunController::centre_on_primary_monitor() {
    // The circle stays on the primary monitor, about its centre, whatever lies beside it.
    const ScreenRect monitor = desktop_.screen.primary_monitor();
    const int32_t half_width = to_int32(monitor.width / 2.0);
    const int32_t half_height = to_int32(monitor.height / 2.0);
    state_.center_x = monitor.x + half_width;
    state_.center_y = monitor.y + half_height;
    state_.max_radius = to_int32(half_height * 0.9);
}

void RunController::idle_tick() {
    state_.window_ready = true;
    // The view applies the fixed outer size whenever the state is normal after this tick.
    if (controls_.window_state == WindowState::Maximised) {
        controls_.window_state = WindowState::Normal;
    }
    // A list still being read has no links to convert yet.
    controls_.convert_enabled =
        controls_.list_source == ListSource::HtmlList && !hooks_.loading_links();

    if (desktop_still_asked()) {
        return;  // the autorun comes once the desktop can serve it, if its time has come by then
    }
    if (run_pressed_while_waiting_) {
        run_pressed_while_waiting_ = false;
        run_by_hand();
        return;
    }
    if (controls_.autorun_disabled != 0 || autorun_held_ || autorun_blocked()) {
        // The autorun counts its seconds from when it may start again.
        state_.autorun_at = clock_now(desktop_.clock) + autorun_seconds();
        return;
    }
    if (deadline_passed(desktop_.clock, state_.autorun_at)) {
        if (autorun_seconds() < 1) {
            controls_.autorun_seconds = std::string("1");  // a literal here trips a false -Wrestrict in GCC 12
        }
        controls_.idle_watch.enabled = false;
        run();
        desktop_.sound.beep();
        return;
    }
    const ScreenPoint read = desktop_.pointer.position();
    state_.cursor_x = to_int16(read.x);
    state_.cursor_y = to_int16(read.y);
    const std::optional<double> idle =
        desktop_.run_session != nullptr ? desktop_.run_session->idle_seconds() : std::nullopt;
    if (idle) {
        // The session counts every input of the user, wherever the pointer is: the autorun comes
        // its seconds after the last one.
        state_.autorun_at =
            std::max(state_.autorun_at, clock_now(desktop_.clock) + autorun_seconds() - *idle);
    } else if (cursor_moved(state_)) {
        state_.autorun_at = clock_now(desktop_.clock) + autorun_seconds();
    }
    state_.last_x = state_.cursor_x;
    state_.last_y = state_.cursor_y;
}

void RunController::run_by_hand() {
    run_pressed_while_waiting_ = true;
    if (desktop_still_asked()) {
        return;  // the press is kept: the run starts at the first idle tick after the answer
    }
    run_pressed_while_waiting_ = false;
    autorun_held_ = false;
    run();
}

bool RunController::desktop_still_asked() {
    const std::optional<std::string> why = desktop_.run_session != nullptr
                                               ? desktop_.run_session->waiting_for_desktop()
                                               : std::nullopt;
    if (!why) {
        controls_.run_waiting_reason.clear();
        return false;
    }
    controls_.run_waiting_reason =
        *why + (run_pressed_while_waiting_ ? " RUN was pressed: the run starts once it has answered."
                                           : " RUN and the autorun wait until then.");
    return true;
}

void RunController::run() {
    // The settings are saved first, while the window is still up: a save that fails says so in a
    // message box, which the user answers before the run takes the pointer and before its grace
    // second starts (moving the mouse to press OK must not stop the run), and the window
    // manager cannot bring the minimised window back with the box.
    hooks_.save_settings();
    controls_.run_ticker.enabled = true;
    minimise_window();
    if (controls_.list_source != ListSource::Disabled) {
        state_.next_load_at = clock_now(desktop_.clock) + text_value(controls_.link_interval);
        hooks_.load_links();
    }
    state_.click_step = -1;
    state_.watch_from = clock_now(desktop_.clock) + kGraceSeconds;
    if (desktop_.run_session != nullptr) {
        centred_on_session_ = false;
        desktop_.run_session->begin();
    }
    was_locked_ = lock_counts();
    was_within_hours_ = within_hours();
    run_started_seconds_of_day_ =
        desktop_.local_clock != nullptr ? desktop_.local_clock->now().seconds_of_day : 0;
    if (preferences_.keep_awake) {
        hold_awake();
    }
}

bool RunController::lock_counts() {
    return preferences_.stop_on_lock && desktop_.session_lock != nullptr &&
           desktop_.session_lock->locked();
}

bool RunController::within_hours() {
    // Asked at every tick: the local time (a time zone conversion) only when hours are set.
    return !preferences_.working_hours.enabled || desktop_.local_clock == nullptr ||
           within_working_hours(preferences_.working_hours, desktop_.local_clock->now());
}

bool RunController::autorun_blocked() { return lock_counts() || !within_hours(); }

void RunController::hold_awake() {
    if (desktop_.keep_awake != nullptr && !awake_held_) {
        desktop_.keep_awake->hold();
        awake_held_ = true;
    }
}

void RunController::release_awake() {
    if (desktop_.keep_awake != nullptr && awake_held_) {
        desktop_.keep_awake->release();
    }
    awake_held_ = false;
}

bool RunController::session_allows_tick() {
    RunSession* session = desktop_.run_session;
    if (session == nullptr) {
        return true;
    }
    if (const std::optional<std::string> why = session->take_failure()) {
        stop_run();
        autorun_held_ = true;
        if (!why->empty()) {
            hooks_.tell_user(*why);
        }
        return false;
    }
    if (!session->ready()) {
        // Nothing moves, clicks or opens while the user is still asked; the grace time before
        // the user's movement counts starts once the session is granted.
        state_.watch_from = clock_now(desktop_.clock) + kGraceSeconds;
        return false;
    }
    if (!centred_on_session_) {
        // The monitor the user chose to share is the one the pointer can be driven on.
        centre_on_primary_monitor();
        centred_on_session_ = true;
    }
    return true;
}

void RunController::run_tick() {
    const bool locked = lock_counts();
    const bool within = within_hours();
    const bool lock_came = locked && !was_locked_;
    const bool hours_ended = !within && was_within_hours_;
    was_locked_ = locked;
    was_within_hours_ = within;
    if (lock_came || hours_ended) {
        end_run(false);
        return;
    }
    if (!session_allows_tick()) {
        return;
    }
    if (controls_.clicks_enabled == 1 && deadline_passed(desktop_.clock, state_.next_click_at)) {
        click_transition(state_, desktop_);
    }
    // While the list is still being read the table holds no links of it: the link waits for them.
    if (controls_.list_source != ListSource::Disabled && !hooks_.loading_links() &&
        deadline_passed(desktop_.clock, state_.next_load_at)) {
        hooks_.open_next_link();
    }
    if (controls_.mover_enabled == 1) {
        if (move_mouse(state_, desktop_) == MoverStep::UserMoved) {
            stop_run();
        }
    } else {
        watch_for_user_movement();
    }
}

void RunController::watch_for_user_movement() {
    const ScreenPoint read = desktop_.pointer.position();
    state_.cursor_x = to_int16(read.x);
    state_.cursor_y = to_int16(read.y);
    if (deadline_passed(desktop_.clock, state_.watch_from) && cursor_moved(state_)) {
        stop_run();
        return;
    }
    state_.last_x = state_.cursor_x;
    state_.last_y = state_.cursor_y;
}

void RunController::stop_run() { end_run(true); }

void RunController::end_run_quietly() {
    if (running()) {
        end_run(false);
    }
}

void RunController::let_go_of_desktop() {
    if (desktop_.run_session != nullptr) {
        desktop_.run_session->end();
    }
    release_awake();
}

bool RunController::running() const { return controls_.run_ticker.enabled; }

RunStatus RunController::status() {
    RunStatus status;
    if (running()) {
        status.kind = RunStatus::Kind::Running;
        status.started_seconds_of_day = run_started_seconds_of_day_;
    } else if (controls_.autorun_disabled != 0) {
        status.kind = RunStatus::Kind::AutorunOff;
    } else if (!controls_.idle_watch.enabled || autorun_held_ || lock_counts() || !within_hours()) {
        status.kind = RunStatus::Kind::Idle;
    } else {
        status.kind = RunStatus::Kind::AutorunIn;
        status.autorun_in_seconds = state_.autorun_at - clock_now(desktop_.clock);
    }
    return status;
}

void RunController::set_preferences(const Preferences& preferences) {
    preferences_ = preferences;
    if (running()) {
        if (preferences_.keep_awake) {
            hold_awake();
        } else {
            release_awake();
        }
    }
    was_locked_ = lock_counts();
    was_within_hours_ = within_hours();
}

void RunController::end_run(bool beep) {
    release_awake();
    if (desktop_.run_session != nullptr) {
        desktop_.run_session->end();
    }
    // A list the run is still reading is not needed any more (a huge file must not keep a disk
    // busy while the user works).
    hooks_.cancel_link_load();
    if (beep) {
        desktop_.sound.beep();
    }
    controls_.run_ticker.enabled = false;
    state_.autorun_at = clock_now(desktop_.clock) + autorun_seconds();
    controls_.idle_watch.enabled = true;
    restore_window();
}

void RunController::minimise_window() { controls_.window_state = WindowState::Minimised; }

void RunController::restore_window() { controls_.window_state = WindowState::Normal; }

}  // namespace pelmorand

// Capturing the click positions: a position button starts a capture, the user moves the mouse
// and presses Enter, and the cursor position becomes that slot's position.
#include "engine/numbers.h"
#include "platform/desktop.h"
#include "ui/main_window_model.h"
#include "ui/secondary_windows.h"

namespace pelmorand {

void MainWindowModel::start_capture(int slot) {
    if (capture_slot_ != slot) {
        capture_slot_was_active_ = state_.click_active.at(slot);
    }
    if (!capture_slot_) {
        click_step_before_capture_ = state_.click_step;
    }
    state_.click_active.at(slot) = 1;
    controls_.capture_poll.enabled = true;
    state_.click_step = static_cast<int16_t>(slot);
    capture_slot_ = slot;
    if (state_.info_window_hidden == 0) {
        windows_.show_info_window();
    }
    run_.minimise_window();
}

void MainWindowModel::on_capture_poll() {
    // Only a fresh press that is still down counts: a key held since before the capture started,
    // or one already let go again, leaves the capture waiting.
    const EnterKeyState enter = desktop_.enter_key.read();
    if (!enter.down_now || !enter.pressed_since_last_read) {
        return;
    }
    const ScreenPoint cursor = desktop_.pointer.position();
    // A run started meanwhile moves `click_step`; the position belongs to the button that asked for it.
    const int slot = capture_slot_.value_or(state_.click_step);
    if (slot >= 0 && slot < RunState::kSlots) {
        state_.click_x.at(slot) = cursor.x;
        state_.click_y.at(slot) = cursor.y;
    }
    capture_slot_.reset();
    controls_.capture_poll.enabled = false;
    run_.restore_window();
    show_positions();
    desktop_.sound.beep();
}

void MainWindowModel::cancel_capture() {
    if (!capture_slot_) {
        return;
    }
    state_.click_active.at(*capture_slot_) = capture_slot_was_active_;
    // A run started meanwhile owns the click step; only an untouched one goes back.
    if (state_.click_step == *capture_slot_ && !controls_.run_ticker.enabled) {
        state_.click_step = click_step_before_capture_;
    }
    capture_slot_.reset();
    controls_.capture_poll.enabled = false;
    run_.restore_window();
    show_positions();
}

void MainWindowModel::unset_position(int slot) {
    state_.click_active.at(slot) = 0;
    show_positions();
}

void MainWindowModel::set_break_text(int box, const std::string& text) {
    controls_.break_texts.at(box) = text;
    // A number beyond the 16-bit range gives the nearest end of the range.
    state_.breaks.at(box) = to_int16_clamped(text_value(text));
}

void MainWindowModel::show_positions() {
    for (int i = 0; i < RunState::kSlots; ++i) {
        controls_.position_colours.at(i) =
            state_.click_active.at(i) == 1 ? Controls::kPositionSet : Controls::kPositionNotSet;
    }
}

}  // namespace pelmorand

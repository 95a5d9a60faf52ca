// Capturing the click positions: a position button starts a capture, the user moves the mouse
// and presses Enter, and the cursor position becomes that slot's position.
#include "engine/numbers.h"
#include "platform/desktop.h"
#include "ui/main_window_model.h"
#include "ui/secondary_windows.h"

namespace pelmorand {
namespace {
// Key down now and pressed since the previous poll: a fresh press of Enter.
constexpr int16_t kFreshPress = -32767;
}  // namespace

void MainWindowModel::command3_click(int slot) {
    state_.click_active.at(slot) = 1;
    controls_.timer3.enabled = true;
    state_.step = static_cast<int16_t>(slot);
    capture_slot_ = slot;
    if (state_.hide_info == 0) {
        windows_.show_info_window();
    }
    run_.hide_me();
}

void MainWindowModel::timer3_tick() {
    if (desktop_.enter_key_state() != kFreshPress) {
        return;
    }
    const ScreenPoint cursor = desktop_.cursor_pos();
    // A run started meanwhile moves `step`; the position belongs to the button that asked for it.
    const int slot = capture_slot_.value_or(state_.step);
    if (slot >= 0 && slot < RunState::kSlots) {
        state_.click_x.at(slot) = cursor.x;
        state_.click_y.at(slot) = cursor.y;
    }
    capture_slot_.reset();
    controls_.timer3.enabled = false;
    run_.show_me();
    show_positions();
    desktop_.beep();
}

void MainWindowModel::command4_click(int slot) {
    state_.click_active.at(slot) = 0;
    show_positions();
}

void MainWindowModel::set_break_text(int box, const std::string& text) {
    controls_.text4.at(box) = text;
    // A number beyond the 16-bit range gives the nearest end of the range.
    state_.breaks.at(box) = to_int16_clamped(text_value(text));
}

void MainWindowModel::show_positions() {
    for (int i = 0; i < RunState::kSlots; ++i) {
        controls_.shape1.at(i) =
            state_.click_active.at(i) == 1 ? Controls::kPositionSet : Controls::kPositionNotSet;
    }
}

}  // namespace pelmorand

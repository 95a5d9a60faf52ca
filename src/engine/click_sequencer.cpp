#include "engine/click_sequencer.h"

#include "engine/deadlines.h"
#include "engine/numbers.h"
#include "engine/run_state.h"
#include "platform/desktop.h"

namespace pelmorand {
namespace {

bool is_set(const RunState& state, int slot) { return state.click_active.at(slot) == 1; }

}  // namespace

void do_click(RunState& state, const Desktop& desktop) {
    const int slot = state.click_step;
    desktop.pointer.move_to({state.click_x.at(slot), state.click_y.at(slot)});
    desktop.pointer.left_click();
    // A hand-edited surf.ini can hold any 32-bit position; such a click must not end the program.
    state.cursor_x = to_int16_clamped(state.click_x.at(slot));
    state.cursor_y = to_int16_clamped(state.click_y.at(slot));
    state.last_x = state.cursor_x;
    state.last_y = state.cursor_y;
}

void click_transition(RunState& state, const Desktop& desktop) {
    const int step = state.click_step;
    if (step < -1 || step > 5) {
        return;
    }
    if (step >= 0 && is_set(state, step)) {
        do_click(state, desktop);
    }
    if (step == 5) {
        state.click_step = -1;
        // Minutes to seconds in 32 bits, so every 16-bit break value fits.
        const int32_t cycle_break = static_cast<int32_t>(state.breaks[6]) * 60;
        state.next_click_at = clock_now(desktop.clock) + cycle_break;
        return;
    }
    const int next = step + 1;
    if (is_set(state, next)) {
        state.next_click_at = clock_now(desktop.clock) + state.breaks.at(next);
    }
    state.click_step = static_cast<int16_t>(next);
}

}  // namespace pelmorand

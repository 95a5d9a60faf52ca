#pragma once

namespace pelmorand {

struct Desktop;
struct RunState;

// One transition of the click cycle: step -1 schedules slot 0, steps 0..5 click their slot when
// it is set and schedule the next set slot, step 5 schedules the break in minutes after the
// cycle. The run tick calls it when clicks are enabled and next_click_at has passed.
void click_transition(RunState& state, const Desktop& desktop);

// Clicks the slot that `click_step` names (0..5) and records the click position in the four cursor
// fields, so neither movement check takes the program's own jump for the user's.
void do_click(RunState& state, const Desktop& desktop);

}  // namespace pelmorand

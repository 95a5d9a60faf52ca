#pragma once

namespace pelmorand {

struct Desktop;
struct RunState;

enum class MoverStep { Moved, UserMoved };

// One step of the mouse mover: if the cursor is not where the mover (or a click) put it and the
// grace time after RUN has passed, the user has moved the mouse and nothing moves (the caller
// stops the run). Otherwise the cursor goes to the next point of the growing and shrinking
// circle about the screen centre, clockwise on screen.
MoverStep move_mouse(RunState& state, const Desktop& desktop);

}  // namespace pelmorand

#include "engine/mouse_mover.h"

#include <cmath>

#include "engine/deadlines.h"
#include "engine/numbers.h"
#include "engine/run_state.h"
#include "platform/desktop.h"

namespace pelmorand {
namespace {
constexpr int32_t kRadiusStep = 10;
constexpr int32_t kMinRadius = 20;
constexpr double kAngleStep = 0.15;
}  // namespace

MoverStep move_mouse(RunState& state, const Desktop& desktop) {
    const ScreenPoint read = desktop.pointer.position();
    state.last_x = read.x;
    state.last_y = read.y;
    if (deadline_passed(desktop.clock, state.watch_from) && cursor_moved(state)) {
        return MoverStep::UserMoved;
    }

    state.radius += state.shrinking ? -kRadiusStep : kRadiusStep;
    if (state.radius > state.max_radius) {
        state.shrinking = true;
    }
    // Tested after the test above, so a max_radius below 20 keeps the radius growing.
    if (state.radius < kMinRadius) {
        state.shrinking = false;
    }
    state.angle += kAngleStep;
    state.offset_x = std::cos(state.angle) * state.radius;
    state.offset_y = to_int32(std::sin(state.angle) * state.radius);
    // x: the sum is rounded once; y: the offset is already rounded.
    state.cursor_x = to_int16(state.center_x + state.offset_x);
    state.cursor_y = to_int16(state.center_y + state.offset_y);
    desktop.pointer.move_to({state.cursor_x, state.cursor_y});
    return MoverStep::Moved;
}

}  // namespace pelmorand

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "links/link_table.h"

namespace pelmorand {

// The state that the handlers share. One instance lives as long as the program; nothing resets
// it, so every field keeps its value from one run to the next.
struct RunState {
    static constexpr int kSlots = 6;
    static constexpr int kBreaks = 7;  // one before each slot's click, one after the cycle

    // Mover circle, set once at start-up: the primary monitor's centre and the largest radius.
    int32_t center_x = 0, center_y = 0;
    int32_t max_radius = 0;
    // Mover position on the circle; continues from run to run.
    double offset_x = 0;
    int32_t offset_y = 0;
    int32_t radius = 0;
    double angle = 0;
    bool shrinking = false;

    // The two movement checks share these four. The idle watch and the movement watch read the
    // cursor into cursor_* and keep the previous reading in last_*; the mover reads into last_*
    // and keeps where it put the cursor in cursor_*. last_x holds a 16- or 32-bit value.
    int32_t last_x = 0, last_y = 0;
    int16_t cursor_x = 0, cursor_y = 0;

    // Link table: entries 1..link_count are used, entry 0 never.
    LinkTable links;
    int32_t link_count = 0;
    int32_t link_index = 0;          // the link opened last
    int16_t last_link_index = 0;     // the same, as the next pick compares it

    // Deadlines, as clock times.
    double autorun_at = 0;     // the autorun starts a run
    double next_load_at = 0;   // the next link opens
    double watch_from = 0;     // the user's movement stops a run (a grace time after RUN)
    double next_click_at = 0;  // the click cycle takes its next step

    // Click cycle step, -1 to 5; also the slot a pending capture stores into.
    int16_t click_step = 0;
    std::array<int32_t, kSlots> click_x{};
    std::array<int32_t, kSlots> click_y{};
    std::array<int16_t, kSlots> click_active{};  // only 1 counts as set
    std::array<int16_t, kBreaks> breaks{};        // 0..5 seconds, 6 minutes

    int16_t info_window_hidden = 0;  // 1 when the capture's info window is not to be shown
    bool window_ready = false;       // false until the first idle-watch tick
};

// Whether the two cursor readings differ: the one test every movement check makes.
inline bool cursor_moved(const RunState& state) {
    return state.last_x != state.cursor_x || state.last_y != state.cursor_y;
}

}  // namespace pelmorand

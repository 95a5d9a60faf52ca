#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/controls.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {

// What a scenario's surf.ini says where it differs from the file a freshly opened main window
// would save: every value left empty keeps the program's own default. (Every member has an
// initialiser, so a scenario names only the values it changes.)
struct Settings {
    std::optional<std::string> list_path = {};
    std::optional<std::string> link_seconds = {};  // seconds between two links, as typed
    std::optional<ListSource> list_source = {};    // the option of the list a run surfs
    std::map<int, Point> positions = {};  // captured click positions by slot (0 for "Position 1")
    std::map<int, int> breaks = {};  // by break box: 0..5 seconds after position k+1, 6 minutes
    std::optional<bool> mover_enabled = {};
    std::optional<bool> clicks_enabled = {};
    std::optional<bool> autorun_disabled = {};
    std::optional<std::string> autorun_seconds = {};  // as typed
    std::optional<bool> info_window_hidden = {};      // no info window at a capture
};

// The bytes of surf.ini holding `settings`, written by the program's own settings code: the
// defaults and the file format are the program's, the changes the scenario's.
std::string surf_ini_bytes(const Settings& settings);

}  // namespace pelmorand::e2e

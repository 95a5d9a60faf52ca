#include "tests/e2e/support/settings_given.h"

#include <cstdint>

#include "tests/support/surf_ini_values.h"

namespace pelmorand::e2e {

// The one place the end-to-end tests name surf.ini's lines: they are the program's settings
// table's, and a change of that table is a change here only.
std::string surf_ini_bytes(const Settings& settings) {
    pelmorand::testing::Ini ini;  // every line at the program's default
    const auto flag = [](bool on) { return FieldValue{int64_t{on ? 1 : 0}}; };
    if (settings.list_path) {
        ini("list path") = *settings.list_path;
    }
    if (settings.link_seconds) {
        ini("link interval") = *settings.link_seconds;
    }
    if (settings.list_source) {
        ini("list source") = static_cast<int64_t>(*settings.list_source);
    }
    for (const auto& [slot, spot] : settings.positions) {
        ini("click x", slot) = int64_t{spot.x};
        ini("click y", slot) = int64_t{spot.y};
        ini("click set", slot) = int64_t{1};
    }
    for (const auto& [box, value] : settings.breaks) {
        ini("break", box) = int64_t{value};
    }
    if (settings.mover_enabled) {
        ini("mover enabled") = flag(*settings.mover_enabled);
    }
    if (settings.clicks_enabled) {
        ini("clicks enabled") = flag(*settings.clicks_enabled);
    }
    if (settings.autorun_disabled) {
        ini("autorun disabled") = flag(*settings.autorun_disabled);
    }
    if (settings.autorun_seconds) {
        ini("autorun seconds") = *settings.autorun_seconds;
    }
    if (settings.info_window_hidden) {
        ini("info window hidden") = flag(*settings.info_window_hidden);
    }
    return pelmorand::testing::format(ini);
}

}  // namespace pelmorand::e2e

#pragma once

#include <span>

#include "ui/window_layout.h"

namespace pelmorand::layout {

// The Preferences window's client area, in twips, as both views lay it out.
inline constexpr int kPreferencesClientWidth = 5535;
inline constexpr int kPreferencesClientHeight = 4215;
inline constexpr const char* kPreferencesTitle = "Preferences";

// Every control of the Preferences window, in the order they are created and the Tab key visits
// them. The day boxes are WorkingDay 0 (Monday) … 6 (Sunday).
std::span<const ControlLayout> preferences_window_controls();
// The control with that role (and index); every role in the table is found.
const ControlLayout& preferences_window_control(Role role, int index = -1);

}  // namespace pelmorand::layout

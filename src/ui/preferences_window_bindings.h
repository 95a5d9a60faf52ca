#pragma once

#include <span>

#include "ui/control_binding.h"

namespace pelmorand {

class PreferencesWindowModel;

using PreferencesWindowBinding = ControlBinding<PreferencesWindowModel>;

// Every control of the Preferences window, one row each. A row of a preference that pelmorand.ini
// keeps names its key and default there; the start at login is kept by the desktop instead.
std::span<const PreferencesWindowBinding> preferences_window_bindings();

}  // namespace pelmorand

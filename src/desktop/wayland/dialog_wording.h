#pragma once

// What the program tells the user to do in the desktop's portal dialog. Each desktop names its
// controls differently (GNOME: the switch "Allow remote interaction" and the button "Share"; KDE
// Plasma: one "Remote Control" window with "Approve"), so the messages before and after the
// dialog name the controls of the desktop the program runs on, and use plain words elsewhere.

#include <string>
#include <string_view>

namespace pelmorand {

enum class PortalDesktop { Gnome, Kde, Other };

// The desktop named by XDG_CURRENT_DESKTOP: a colon-separated list, most specific first
// ("ubuntu:GNOME", "KDE"), case ignored; the first entry known here decides.
PortalDesktop portal_desktop_from(std::string_view current_desktop);

// Shown once, before the desktop's dialog first appears: what will be asked, why, and which
// controls of the dialog grant it.
std::string first_dialog_message(PortalDesktop desktop);
// The user declined in the dialog: no run, and how to allow it next time.
std::string dialog_declined_message(PortalDesktop desktop);
// The desktop shared the screen without control of the pointer.
std::string pointer_not_allowed_message(PortalDesktop desktop);

}  // namespace pelmorand

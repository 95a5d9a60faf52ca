#include "desktop/wayland/dialog_wording.h"

#include <cctype>

namespace pelmorand {
namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// What to do in the dialog to allow a run, as the end of a sentence.
const char* grant_steps(PortalDesktop desktop) {
    switch (desktop) {
        case PortalDesktop::Gnome:
            return "in the desktop's dialog choose the monitor, switch on \"Allow remote "
                   "interaction\" and press \"Share\"";
        case PortalDesktop::Kde:
            // Plasma asks once and remembers the answer while that box stays checked.
            return "in the desktop's \"Remote Control\" window leave \"Allow restoring on future "
                   "sessions\" checked and press \"Approve\"";
        case PortalDesktop::Other: break;
    }
    return "in the desktop's dialog allow Pelmorand to see one monitor and to control the "
           "pointer, then confirm";
}

}  // namespace

PortalDesktop portal_desktop_from(std::string_view current_desktop) {
    while (!current_desktop.empty()) {
        const std::size_t colon = current_desktop.find(':');
        const std::string_view entry = current_desktop.substr(0, colon);
        if (same_ignoring_case(entry, "GNOME")) {
            return PortalDesktop::Gnome;
        }
        if (same_ignoring_case(entry, "KDE")) {
            return PortalDesktop::Kde;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        current_desktop.remove_prefix(colon + 1);
    }
    return PortalDesktop::Other;
}

std::string first_dialog_message(PortalDesktop desktop) {
    std::string steps = grant_steps(desktop);
    // "in the desktop's …" becomes "In the desktop's …" at the start of a sentence.
    steps[0] = 'I';
    return "To keep the computer busy on this desktop, Pelmorand asks the desktop for permission "
           "to move the mouse pointer and to read where it is.\n\n" +
           steps +
           ". While a run is on, the desktop shows that the screen is being shared: that is how "
           "Pelmorand sees where the pointer is, so that moving the mouse ends the run. Nothing "
           "is recorded or sent anywhere.";
}

std::string dialog_declined_message(PortalDesktop desktop) {
    return std::string(
               "You did not allow Pelmorand to move the mouse pointer, so no run was "
               "started. To start one, press RUN again and ") +
           grant_steps(desktop) + ".";
}

std::string pointer_not_allowed_message(PortalDesktop desktop) {
    const char* steps = nullptr;
    switch (desktop) {
        case PortalDesktop::Gnome:
            steps = "in the desktop's dialog switch on \"Allow remote interaction\"";
            break;
        case PortalDesktop::Kde:
            steps = "in the desktop's \"Remote Control\" window press \"Approve\"";
            break;
        case PortalDesktop::Other:
            steps = "in the desktop's dialog allow control of the pointer too";
            break;
    }
    return std::string(
               "The desktop shares the screen but did not allow Pelmorand to move the "
               "mouse pointer, so no run was started. Press RUN again and ") +
           steps + ".";
}

}  // namespace pelmorand

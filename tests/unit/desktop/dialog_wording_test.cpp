#include "desktop/wayland/dialog_wording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pelmorand {
namespace {

TEST(DialogWordingTest, TheDesktopComesFromTheFirstEntryOfCurrentDesktopThatIsKnown) {
    struct Row {
        const char* current_desktop;
        PortalDesktop desktop;
    };
    const Row rows[] = {
        {"GNOME", PortalDesktop::Gnome},
        {"ubuntu:GNOME", PortalDesktop::Gnome},
        {"GNOME-Classic:GNOME", PortalDesktop::Gnome},
        {"gnome", PortalDesktop::Gnome},
        {"KDE", PortalDesktop::Kde},
        {"kde", PortalDesktop::Kde},
        {"KDE:GNOME", PortalDesktop::Kde},
        {"GNOME:KDE", PortalDesktop::Gnome},
        {"", PortalDesktop::Other},
        {"sway", PortalDesktop::Other},
        {"Hyprland", PortalDesktop::Other},
        {"X-Cinnamon", PortalDesktop::Other},
        {"GNOME-Flashback", PortalDesktop::Other},  // a name that only starts like one
        {"KDEx", PortalDesktop::Other},
        {":", PortalDesktop::Other},
        {"::KDE", PortalDesktop::Kde},
        {"sway:", PortalDesktop::Other},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(portal_desktop_from(row.current_desktop), row.desktop)
            << "XDG_CURRENT_DESKTOP=" << row.current_desktop;
    }
}

// Each message names the controls of its own desktop's dialog, and none of another desktop's.
TEST(DialogWordingTest, EachMessageNamesTheControlsOfItsDesktopOnly) {
    using Message = std::string (*)(PortalDesktop);
    struct Row {
        const char* name;
        Message message;
        PortalDesktop desktop;
        std::vector<std::string> named;
    };
    const Message before = first_dialog_message;
    const Message declined = dialog_declined_message;
    const Message no_pointer = pointer_not_allowed_message;
    const Row rows[] = {
        {"GNOME, before the dialog",
         before,
         PortalDesktop::Gnome,
         {"Allow remote interaction", "Share"}},
        {"GNOME, declined", declined, PortalDesktop::Gnome, {"Allow remote interaction", "Share"}},
        {"GNOME, screen without pointer",
         no_pointer,
         PortalDesktop::Gnome,
         {"Allow remote interaction"}},
        {"KDE, before the dialog",
         before,
         PortalDesktop::Kde,
         {"Remote Control", "Allow restoring on future sessions", "Approve"}},
        {"KDE, declined",
         declined,
         PortalDesktop::Kde,
         {"Remote Control", "Allow restoring on future sessions", "Approve"}},
        {"KDE, screen without pointer",
         no_pointer,
         PortalDesktop::Kde,
         {"Remote Control", "Approve"}},
        {"another desktop, before the dialog", before, PortalDesktop::Other, {}},
        {"another desktop, declined", declined, PortalDesktop::Other, {}},
        {"another desktop, screen without pointer", no_pointer, PortalDesktop::Other, {}},
    };
    const std::vector<std::string> every_control{"Allow remote interaction", "Share",
                                                 "Remote Control",
                                                 "Allow restoring on future sessions", "Approve"};
    for (const Row& row : rows) {
        const std::string text = row.message(row.desktop);
        for (const std::string& control : every_control) {
            const bool named =
                std::find(row.named.begin(), row.named.end(), control) != row.named.end();
            EXPECT_EQ(text.find("\"" + control + "\"") != std::string::npos, named)
                << row.name << (named ? " does not name \"" : " names \"") << control
                << "\": " << text;
        }
        EXPECT_EQ(text.back(), '.') << row.name << ": " << text;
    }
}

TEST(DialogWordingTest, TheFirstMessageSaysWhyTheScreenIsSharedOnEveryDesktop) {
    for (const PortalDesktop desktop :
         {PortalDesktop::Gnome, PortalDesktop::Kde, PortalDesktop::Other}) {
        const std::string message = first_dialog_message(desktop);
        EXPECT_NE(message.find("Nothing is recorded or sent anywhere."), std::string::npos)
            << message;
        EXPECT_NE(message.find("\n\nIn the desktop's"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace pelmorand

#include "desktop/wayland/work_area.h"

#include <gtest/gtest.h>

namespace pelmorand {
namespace {

TEST(WorkAreaTest, AMaximisedWindowStandsAfterTheDesktopsPanels) {
    struct Case {
        const char* name;
        PortalDesktop desktop;
        LogicalSize window;
        LogicalPoint corner;
    };
    const LogicalSize monitor{1280, 1024};
    const Case cases[] = {
        {"GNOME's top bar", PortalDesktop::Gnome, {1280, 992}, {0, 32}},
        {"Ubuntu's top bar and dock", PortalDesktop::Gnome, {1216, 992}, {64, 32}},
        {"no panels (a bare compositor)", PortalDesktop::Gnome, {1280, 1024}, {0, 0}},
        {"larger than the monitor", PortalDesktop::Gnome, {1300, 1040}, {0, 0}},
        {"KDE's panel at the bottom", PortalDesktop::Kde, {1280, 980}, {0, 0}},
        {"another desktop", PortalDesktop::Other, {1250, 990}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maximised_window_corner(c.desktop, monitor, c.window), c.corner) << c.name;
    }
}

}  // namespace
}  // namespace pelmorand

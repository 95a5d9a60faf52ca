// The notification icon's tooltip: the status line as the shell keeps it, at most 127 characters,
// never ending in half a character.
#include <gtest/gtest.h>

#include <string>

#include "ui/win32/tray_icon_win32.h"

namespace pelmorand {
namespace {

TEST(TrayTooltip, IsTheStatusLine) {
    EXPECT_EQ(tray_tooltip("autorun in 12 s"), L"autorun in 12 s");
    EXPECT_EQ(tray_tooltip("running since 14:03:27"), L"running since 14:03:27");
}

TEST(TrayTooltip, ALongLineIsCutToWhatTheShellKeeps) {
    EXPECT_EQ(tray_tooltip(std::string(300, 'x')), std::wstring(127, L'x'));
    // U+1F600 takes two UTF-16 units: at the cut, the whole character goes.
    const std::wstring cut = tray_tooltip(std::string(126, 'x') + "\xF0\x9F\x98\x80" + "y");
    EXPECT_EQ(cut, std::wstring(126, L'x'));
}

}  // namespace
}  // namespace pelmorand

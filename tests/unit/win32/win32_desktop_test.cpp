// The parts of the Windows desktop backend that need no desktop: SendInput's coordinates, the
// open-file dialog's filter string, a message box's line breaks, and text at the API boundary.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/win32/wide_text.h"
#include "desktop/win32/win32_desktop.h"

namespace pelmorand {
namespace {

// Every pixel maps to absolute coordinates that lead back to it, whether the system floors over
// 65536 (Windows) or rounds over 65535 (Wine); points outside go to the nearest edge.
TEST(AbsoluteInput, EveryPixelMapsBackToItselfBothWays) {
    for (const ScreenRect desk : {ScreenRect{0, 0, 1024, 768}, ScreenRect{-1920, 0, 3840, 1080},
                                  ScreenRect{0, -300, 2560, 1740}}) {
        for (int32_t x = desk.x; x < desk.x + desk.width; ++x) {
            const int32_t dx = absolute_input({x, desk.y}, desk).dx;
            ASSERT_GE(dx, 0);
            ASSERT_LE(dx, 65535);
            const int64_t floored = static_cast<int64_t>(dx) * desk.width / 65536;
            const int64_t rounded = (static_cast<int64_t>(dx) * desk.width + 32767) / 65535;
            ASSERT_EQ(desk.x + floored, x) << "floor, desk width " << desk.width;
            ASSERT_EQ(desk.x + rounded, x) << "round, desk width " << desk.width;
        }
    }
}

TEST(AbsoluteInput, PointsOutsideTheDesktopGoToItsEdges) {
    const ScreenRect desk{0, 0, 1024, 768};
    EXPECT_EQ(absolute_input({-50, -7}, desk), (AbsoluteInput{0, 0}));
    const AbsoluteInput far = absolute_input({5000, 900}, desk);
    EXPECT_EQ(far, absolute_input({1023, 767}, desk));
    EXPECT_EQ(absolute_input({10, 10}, {0, 0, 0, 0}), (AbsoluteInput{0, 0}));
}

TEST(OpenFileFilter, ListsEachEntryWithItsPatternsAndEndsWithTwoNuls) {
    const std::wstring filter = open_file_filter(
        {{"all Linkfiles", {"*.html", "*.htm", "*.txt"}}, {"Text", {"*.txt"}}, {"any", {}}});
    constexpr wchar_t kExpected[] = L"all Linkfiles\0*.html;*.htm;*.txt\0Text\0*.txt\0any\0*.*\0";
    // The literal's own terminating NUL is the second one at the end.
    EXPECT_EQ(filter, std::wstring(kExpected, std::size(kExpected)));
}

TEST(MessageBoxText, EveryLineEndBecomesCrLf) {
    EXPECT_EQ(message_box_text("a\rb\nc\r\nd"), L"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(message_box_text(""), L"");
}

TEST(WideText, Utf8RoundTripsAndOtherBytesAreReadInTheAnsiCodePage) {
    const std::string utf8 = "Stra\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(to_utf8(to_wide(utf8)), utf8);
    EXPECT_EQ(to_wide(utf8).size(), 11U);  // a character outside the BMP is a surrogate pair
    // A byte that cannot start UTF-8 still gives a character, not an empty path.
    EXPECT_EQ(to_wide("C:\\Listen\\M\xFCller.txt").size(), 20U);
    EXPECT_TRUE(to_wide("").empty());
}

}  // namespace
}  // namespace pelmorand

// pelmorand.exe under Wine in high contrast: white text on black, set in Wine's registry as
// Windows' "High Contrast Black" sets it (Wine 8 keeps SPI_GETHIGHCONTRAST off and refuses
// SPI_SETHIGHCONTRAST, so the colours are what the program sees). Every label, heading and
// option or check box caption must show in the system's text colour on the black face, and the
// indicators stand out from the face. The prefix's colours are put back after the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/screen_pixels.h"
#include "ui/window_layout.h"

namespace pelmorand::e2e {
namespace {

using layout::Kind;
using layout::Role;

constexpr const char* kColoursKey = "HKCU\\Control Panel\\Colors";
// The colours of Windows' "High Contrast Black" that the main window's parts are drawn in.
const std::vector<std::pair<const char*, const char*>> kHighContrastBlack{
    {"Background", "0 0 0"},
    {"Window", "0 0 0"},
    {"WindowText", "255 255 255"},
    {"ButtonFace", "0 0 0"},
    {"ButtonText", "255 255 255"},
    {"GrayText", "63 242 63"},
    {"Menu", "0 0 0"},
    {"MenuBar", "0 0 0"},
    {"MenuText", "255 255 255"},
    {"Hilight", "26 235 255"},
    {"HilightText", "0 0 0"},
    {"WindowFrame", "255 255 255"},
    {"ButtonShadow", "128 128 128"},
    {"ButtonHilight", "255 255 255"},
};

// Runs `wine reg ARGS`; its output goes nowhere.
bool wine_reg(const std::string& args) {
    const std::string command =
        std::string("'") + PELMORAND_WINE + "' reg " + args + " </dev/null >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A Unix path as Wine shows it to Windows programs: on drive Z:, with backslashes.
std::string wine_path(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

bool is_black(const Colour& c) {
    return c.red < 40 && c.green < 40 && c.blue < 40;
}
// Text drawn in white on black: white where the glyphs are solid, grey at their smoothed edges;
// never a colour of its own (the headings' brown, the red of "disabled").
bool is_white_or_grey(const Colour& c) {
    return std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue}) < 40;
}
bool is_white(const Colour& c) {
    return c.red > 200 && c.green > 200 && c.blue > 200;
}

class WineHighContrastTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (HasFatalFailure()) return;
        saved_ = program_->folder() + "/colours.reg";
        ASSERT_TRUE(
            wine_reg("export '" + std::string(kColoursKey) + "' '" + wine_path(saved_) + "' /y"))
            << "the prefix's colours could not be saved";
        for (const auto& [name, value] : kHighContrastBlack) {
            ASSERT_TRUE(wine_reg("add '" + std::string(kColoursKey) + "' /v " + name +
                                 " /t REG_SZ /d '" + value + "' /f"));
        }
        changed_ = true;
    }
    void TearDown() override {
        if (changed_) {
            wine_reg("delete '" + std::string(kColoursKey) + "' /f");
            EXPECT_TRUE(wine_reg("import '" + wine_path(saved_) + "'"))
                << "the prefix's colours were not put back";
        }
        RunningProgramTest::TearDown();
    }

    // The colours of a control of the main window, from `skip_left` twips into it (past an
    // option's or check box's mark) to its right edge.
    std::vector<Colour> control_colours(const WindowInfo& window,
                                        const layout::ControlLayout& control, int skip_left) {
        const layout::TwipsRect& r = control.rect;
        const Point top_left =
            layout_point(window, layout::kClientWidth, layout::kClientHeight, r.x + skip_left, r.y);
        const Point bottom_right = layout_point(window, layout::kClientWidth, layout::kClientHeight,
                                                r.x + r.width, r.y + r.height);
        return area_colours(*user_, top_left, bottom_right.x - top_left.x,
                            bottom_right.y - top_left.y);
    }

    std::string saved_;
    bool changed_ = false;
};

TEST_F(WineHighContrastTest, EveryCaptionShowsInTheSystemTextColourOnTheBlackFace) {
    given_settings();
    start_and_wait_for_window();
    const WindowInfo window = main_window();
    int captions = 0;
    for (const layout::ControlLayout& control : layout::main_window_controls()) {
        int skip_left = 0;
        switch (control.kind) {
            case Kind::Label:
            case Kind::Heading: break;
            case Kind::Option:
            case Kind::CheckBox: skip_left = 240; break;  // the round or square mark
            default: continue;
        }
        if (control.role == Role::LinksFoundCaption) continue;  // blank until a list is read
        ++captions;
        const std::string name = layout::object_name(control);
        const std::vector<Colour> colours = control_colours(window, control, skip_left);
        ASSERT_FALSE(colours.empty()) << name << " is off the screen";
        int text = 0;
        int white = 0;
        int coloured = 0;
        for (const Colour& c : colours) {
            if (is_black(c)) continue;
            ++text;
            white += is_white(c);
            coloured += !is_white_or_grey(c);
        }
        EXPECT_GE(white, 5) << name << " (\"" << control.caption
                            << "\") shows no text in white on black: " << text
                            << " pixels are not black";
        EXPECT_EQ(coloured, 0) << name << " has " << coloured << " coloured pixels of " << text;
    }
    EXPECT_EQ(captions, 29);
    // The indicators: a ring in the text colour around each, whether set or not.
    for (int slot = 0; slot < 6; ++slot) {
        const std::vector<Colour> colours =
            control_colours(window, layout::main_window_control(Role::PositionIndicator, slot), 0);
        int white = 0;
        for (const Colour& c : colours) white += is_white(c);
        EXPECT_GE(white, 10) << "indicator " << slot << " does not stand out from the face";
    }
}

}  // namespace
}  // namespace pelmorand::e2e

#include "tests/e2e/support/program_fixture.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "tests/e2e/support/mover_support.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {

using namespace std::chrono_literals;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

bool same_place(const WindowInfo& a, const WindowInfo& b) {
    return a.exists && b.exists && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height;
}

bool clicked_at(TargetWindow& target, Point spot) {
    const auto& events = target.events();
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        if (events[i] == TargetWindow::ButtonEvent{true, 1, spot} &&
            events[i + 1] == TargetWindow::ButtonEvent{false, 1, spot}) {
            return true;
        }
    }
    return false;
}

void RunningProgramTest::SetUp() {
    if (test_display_name().empty()) {
        GTEST_FAIL() << kNoTestDisplay;
    }
    if (ProgramUnderTest::built_program().empty()) {
        GTEST_SKIP() << "this build has no program (PELMORAND_GUI off?)";
    }
    user_ = std::make_unique<XDisplay>();
    // A program of a test process that died is ended with it, but may take a moment to go.
    ASSERT_TRUE(wait_until([&] { return user_->find_window(kMainWindowTitle) == 0; }, 10s))
        << "a main window of an earlier test is still on the display";
    bells_ = std::make_unique<BellCounter>();
    program_ = std::make_unique<ProgramUnderTest>();
    user_->move_pointer(kRestingPlace.x, kRestingPlace.y);
}

std::string RunningProgramTest::given_settings(const Settings& settings) {
    const std::string bytes = surf_ini_bytes(settings);
    program_->write_file("surf.ini", bytes);
    return bytes;
}

std::string RunningProgramTest::given_link_list(const std::vector<std::string>& lines) {
    program_->write_file("links.txt", crlf_text(lines));
    return program_->folder() + "/links.txt";
}

std::set<std::string> RunningProgramTest::shipped_default_links() {
    std::set<std::string> links;
    std::istringstream in(program_->read_file("defaultlinks.txt").value_or(""));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            links.insert(line);
        }
    }
    return links;
}

void RunningProgramTest::start_and_wait_for_window() {
    program_->start();
    ASSERT_TRUE(window_settles(kMainWindowTitle));
}

AssertionResult RunningProgramTest::window_settles(const std::string& title) {
    if (!wait_until([&] { return user_->window_info(title).shown_normal(); }, 20s)) {
        return AssertionFailure() << "the window \"" << title << "\" did not appear";
    }
    // Settled: three readings in a row, a quarter of a second apart, find it where the one before
    // found it. The first reading only sets the mark, so the window has kept still for 750 ms.
    WindowInfo last;
    int unchanged = 0;
    const bool still = wait_until(
        [&] {
            const WindowInfo now = user_->window_info(title);
            unchanged = same_place(now, last) ? unchanged + 1 : 0;
            last = now;
            return unchanged >= 3;
        },
        10s, 250ms);
    if (!still) {
        return AssertionFailure() << "the window \"" << title << "\" keeps moving";
    }
    return AssertionSuccess();
}

Point RunningProgramTest::control_centre(layout::Role role, int index) {
    return main_window_point(main_window(), layout::main_window_control(role, index).rect);
}

int RunningProgramTest::client_top() {
    return layout_point(main_window(), layout::kClientWidth, layout::kClientHeight, 0, 0).y;
}

void RunningProgramTest::click_at(Point p) {
    user_->move_pointer(p.x, p.y);
    user_->click();
}

AssertionResult RunningProgramTest::click_check_box(const WindowInfo& window, double layout_width,
                                                    double layout_height,
                                                    const layout::TwipsRect& box) {
    const auto at = [&](double x, double y) {
        return layout_point(window, layout_width, layout_height, x, y);
    };
    // The mark's square is 255 twips wide and stands in the middle of the box's height.
    const int side = static_cast<int>(std::lround(255 * window.width / layout_width));
    const Point square = at(box.x, box.y + box.height / 2.0 - 127.5);
    const auto look = [&] { return area_colours(*user_, square, side, side); };
    const Point middle = layout_centre(window, layout_width, layout_height, box);
    user_->move_pointer(middle.x, middle.y);
    std::vector<Colour> before = look();
    const bool steady = wait_until(
        [&] {
            const std::vector<Colour> now = look();
            const bool still = now == before;
            before = now;
            return still;
        },
        5s, 200ms);
    if (!steady || before.empty()) {
        return AssertionFailure() << "the box does not keep still before the click";
    }
    user_->click();
    if (!wait_until([&] { return look() != before; }, 5s)) {
        return AssertionFailure() << "the box shows no mark after the click";
    }
    return AssertionSuccess();
}

AssertionResult RunningProgramTest::choose_from_program_menu(layout::Command command) {
    const layout::MenuLayout& program_menu = layout::main_window_menus().front();
    const auto& items = program_menu.items;
    const auto item = std::find_if(items.begin(), items.end(), [&](const layout::MenuItemLayout& i) {
        return i.command == command;
    });
    if (item == items.end()) {
        return AssertionFailure() << "the Program menu has no such entry";
    }
    const int index = static_cast<int>(item - items.begin());
    const int count = static_cast<int>(items.size());

    const WindowInfo w = main_window();
    const int menu_bar_height = client_top() - w.y;
    if (menu_bar_height <= 8) {
        return AssertionFailure() << "the main window shows no menu bar";
    }
    click_at({w.x + 20, w.y + menu_bar_height / 2});  // on "Program", the first title
    ScreenRect menu;
    const bool opened = wait_until(
        [&] {
            for (const ScreenRect& r : popup_windows(*user_)) {
                if (std::abs(r.y - (w.y + menu_bar_height)) <= 8 && std::abs(r.x - w.x) <= 40 &&
                    r.height >= 40) {
                    menu = r;
                    return true;
                }
            }
            return false;
        },
        10s);
    if (!opened) {
        return AssertionFailure() << "the Program menu did not open";
    }
    // The entries are of equal height; the rule between them is one too.
    click_at({menu.x + menu.width / 3, menu.y + menu.height * (2 * index + 1) / (2 * count)});
    return AssertionSuccess();
}

AssertionResult RunningProgramTest::press_enter_like_a_person() {
    user_->press_key(XK_Return);
    const bool restored = wait_until([&] { return main_window().shown_normal(); }, 10s);
    user_->release_key(XK_Return);
    if (!restored) {
        return AssertionFailure() << "the main window did not come back while Enter was down";
    }
    return AssertionSuccess();
}

void RunningProgramTest::tap_enter() {
    user_->press_key(XK_Return);
    user_->release_key(XK_Return);
}

AssertionResult RunningProgramTest::start_capture(int slot) {
    click_control(layout::Role::PositionButton, slot);
    if (!wait_until([&] { return main_window().minimised(); }, 10s)) {
        return AssertionFailure() << "the click on Position " << slot + 1
                                  << " did not start a capture";
    }
    return AssertionSuccess();
}

AssertionResult RunningProgramTest::capture_at(Point spot, const WindowInfo& window_before) {
    user_->move_pointer(spot.x, spot.y);
    if (AssertionResult pressed = press_enter_like_a_person(); !pressed) {
        return AssertionFailure() << "Enter did not complete the capture: " << pressed.message();
    }
    if (!wait_until([&] { return same_place(main_window(), window_before); }, 5s)) {
        return AssertionFailure() << "the restored window is not where it was";
    }
    return AssertionSuccess();
}

std::optional<Point> RunningProgramTest::move_the_mouse_until_the_run_stops() {
    Point last = kRestingPlace;
    int step = 0;
    const bool restored = wait_until(
        [&] {
            last = {kRestingPlace.x + step++ % 7, kRestingPlace.y};
            user_->move_pointer(last.x, last.y);
            return main_window().shown_normal();
        },
        10s, 100ms);
    if (!restored) {
        return std::nullopt;
    }
    return last;
}

AssertionResult RunningProgramTest::main_window_minimises(std::chrono::milliseconds within) {
    if (!wait_until([&] { return main_window().minimised(); }, within)) {
        return AssertionFailure() << "the main window stayed on the screen";
    }
    return AssertionSuccess();
}

AssertionResult RunningProgramTest::settings_saved_as(const std::string& bytes,
                                                      std::chrono::milliseconds within) {
    if (!wait_until([&] { return program_->read_file("surf.ini") == bytes; }, within)) {
        return AssertionFailure() << "surf.ini holds:\n"
                                  << program_->read_file("surf.ini").value_or("(missing)")
                                  << "\nnot:\n"
                                  << bytes;
    }
    return AssertionSuccess();
}

void RunningProgramTest::expect_bells(int count, const std::string& why) {
    EXPECT_TRUE(wait_until([&] { return bells_->count() >= count; }, 5s))
        << why << ": the bell rang " << bells_->count() << " times, not " << count;
    EXPECT_EQ(bells_->count(), count) << why;
}

void RunningProgramTest::expect_indicators(int set_slot) {
    for (int slot = 0; slot < 6; ++slot) {
        const Colour expected = slot == set_slot ? kIndicatorSet : kIndicatorNotSet;
        EXPECT_TRUE(wait_until(
            [&] { return indicator_colour(*user_, main_window(), slot) == expected; }, 5s))
            << "indicator " << slot << " shows " << indicator_colour(*user_, main_window(), slot)
            << ", not " << expected;
    }
}

void RunningProgramTest::expect_pointer_on_circle(Point left_at, std::chrono::milliseconds watch,
                                                  size_t at_least,
                                                  const std::vector<Point>& click_spots) {
    if (!wait_until([&] { return user_->pointer() != left_at; }, 10s)) {
        ADD_FAILURE() << "the mover did not move the pointer away from " << left_at;
        return;
    }
    const Spiral spiral = Spiral::for_screen(user_->screen_size());
    std::set<std::pair<int, int>> seen;
    unsigned long longest_idle = 0;
    const auto until = std::chrono::steady_clock::now() + watch;
    while (std::chrono::steady_clock::now() < until) {
        const Point p = user_->pointer();
        longest_idle = std::max(longest_idle, user_->idle_ms());
        if (std::find(click_spots.begin(), click_spots.end(), p) == click_spots.end()) {
            seen.insert({p.x, p.y});
            EXPECT_TRUE(spiral.on_circle(p)) << p << " lies " << spiral.distance(p)
                                             << " px from the centre, not on a radius 10.."
                                             << spiral.outer_radius << " in steps of 10";
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(seen.size(), at_least) << "the pointer hardly moved";
    EXPECT_LT(longest_idle, 200U) << "the desktop looked idle for " << longest_idle << " ms";
}

void RunningProgramTest::expect_links_opened(size_t count, const std::set<std::string>& listed,
                                             std::chrono::milliseconds within, Repeats repeats) {
    if (!wait_until([&] { return program_->opened_urls().size() >= count; }, within)) {
        ADD_FAILURE() << "only " << program_->opened_urls().size() << " links opened, not "
                      << count;
        return;
    }
    const std::vector<std::string> opened = program_->opened_urls();
    for (size_t i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(listed.count(opened[i]), 1U)
            << "opened what the list does not hold: \"" << opened[i] << "\"";
        if (repeats == Repeats::Never && i > 0) {
            EXPECT_NE(opened[i], opened[i - 1]) << "the same link twice in a row";
        }
    }
}

}  // namespace pelmorand::e2e

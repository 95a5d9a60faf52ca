// Surfing with the real program on a real X server: the links a run hands to the desktop's
// opener (a recording xdg-open first on PATH), links as people write them, the list chosen by a
// real click, list items that try to reach a shell, and the home-page entry of the menu bar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "links/web_address.h"
#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/address_as_written.h"
#include "ui/main_window_model.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

// The height of the client area's top strip where the first printed link would appear.
constexpr double kFirstPrintedLineTwips = 300;

using SurfingTest = RunningProgramTest;

TEST_F(SurfingTest, ARunOpensLinksOfTheTextListNeverTheSameTwiceInARow) {
    const std::vector<std::string> links{
        "http://example.com/a",       "https://example.org/b?page=2", "http://www.example.net/c",
        "https://example.com/d#part", "http://example.org/e/f.html",  "https://example.net/g",
    };
    given_settings({.list_path = given_link_list(links),
                    .link_seconds = "1",
                    .list_source = ListSource::TextList,
                    .autorun_seconds = "1"});
    start_and_wait_for_window();
    expect_links_opened(5, {links.begin(), links.end()}, 40s);
}

TEST_F(SurfingTest, HostileListItemsNeverRunAnythingAndOnlyWebAddressesReachTheOpener) {
    const std::string folder = program_->folder();
    const std::vector<std::string> markers{folder + "/ran-1", folder + "/ran-2", folder + "/ran-3",
                                           folder + "/ran-4"};
    std::vector<std::string> items{
        "http://example.com/safe",
        "https://example.org/too",
        "http://x/$(touch " + markers[0] + ")",
        "`touch " + markers[1] + "`",
        "; touch " + markers[2],
        "http://x/;touch " + markers[3],
        "/bin/sh",
    };
    // The web addresses among them reach the opener as one argument each, with the characters a
    // shell would act on percent-encoded; the rest never reach it.
    std::set<std::string> openable;
    for (const std::string& item : {items[0], items[1], items[2], items[5]}) {
        openable.insert(*web_address(item));
    }
    given_settings({.list_path = given_link_list(items),
                    .link_seconds = "0.1",  // ten picks a second: every item comes up many times
                    .list_source = ListSource::TextList,
                    .autorun_seconds = "1"});
    start_and_wait_for_window();
    ASSERT_TRUE(wait_until([&] { return program_->opened_urls().size() >= 15; }, 40s))
        << "fewer than fifteen links opened: " << program_->opened_urls().size();
    program_->stop();
    // Each line the opener recorded is one of its arguments: a whole web address of the list.
    expect_links_opened(15, openable, 0s, Repeats::Allowed);
    for (const std::string& marker : markers) {
        EXPECT_FALSE(std::filesystem::exists(marker)) << "a list item ran a command: " << marker;
    }
}

// Links as people write them: each one reaches the opener as one argument, once per opening, in
// a form that reads back to the link as written.
TEST_F(SurfingTest, EveryWebAddressOpensAndReadsBackToTheLinkAsWritten) {
    const std::vector<std::string> links{
        "http://de.wikipedia.org/wiki/K\xc3\xb6ln",
        "http://www.m\xc3\xbcller.de",
        "http://shop.example.com/a;jsessionid=AB12",
        "http://example.org/two words",
        "http://example.org/it's",
        "http://example.org/$HOME",
        "http://example.org/a|b",
        "http://example.org/{x}",
        "https://example.org/?q=\"quoted\"&r=`id`",
    };
    given_settings({.list_path = given_link_list(links),
                    .link_seconds = "0.1",
                    .list_source = ListSource::TextList,
                    .autorun_seconds = "1"});
    start_and_wait_for_window();
    std::set<std::string> read_back;
    ASSERT_TRUE(wait_until(
        [&] {
            for (const std::string& url : program_->opened_urls()) {
                read_back.insert(address_as_written(url));
            }
            return read_back.size() >= links.size();
        },
        60s))
        << "not every link opened; read back: " << read_back.size();
    program_->stop();
    EXPECT_EQ(read_back, std::set<std::string>(links.begin(), links.end()));
    // One argument per call: the stub marks any other call with a line of its own, which reads
    // back to none of the links; and each argument is printable ASCII without a blank.
    for (const std::string& url : program_->opened_urls()) {
        EXPECT_EQ(std::count(links.begin(), links.end(), address_as_written(url)), 1) << url;
        EXPECT_TRUE(std::all_of(url.begin(), url.end(), [](char c) { return c > ' ' && c < 0x7f; }))
            << url;
    }
}

TEST_F(SurfingTest, ClickingTheDefaultListOptionThenRunOpensTheShippedDefaultLinks) {
    // The count caption the click sets is covered by the widget tests; here the links tell.
    // Surfing is disabled; no autorun: only the clicks start anything.
    Settings settings{.link_seconds = "1", .autorun_disabled = true};
    given_settings(settings);
    start_and_wait_for_window();
    click_control(layout::Role::DefaultListOption);
    click_run();
    ASSERT_TRUE(main_window_minimises()) << "no run started";
    const std::set<std::string> shipped = shipped_default_links();
    ASSERT_GE(shipped.size(), 3U);
    expect_links_opened(3, shipped, 30s);

    // RUN saved the choice the click made.
    settings.list_source = ListSource::DefaultList;
    settings.list_path = program_->folder() + "/defaultlinks.txt";
    EXPECT_TRUE(settings_saved_as(surf_ini_bytes(settings))) << "after RUN";
}

TEST_F(SurfingTest, TheHomePageEntryOfTheMenuBarOpensItsAddressOnceAndStartsNothing) {
    given_settings({.autorun_disabled = true});  // no autorun: any run would be the entry's doing
    struct stat ini_before {};
    ASSERT_EQ(stat((program_->folder() + "/surf.ini").c_str(), &ini_before), 0);
    start_and_wait_for_window();

    // The entries of the menu bar are the groups of text above the client area: "Program",
    // "Help" and the home page's address, the last.
    const WindowInfo w = main_window();
    const int bar_top = w.y + 2;
    const int bar_height = client_top() - 3 - bar_top;
    ASSERT_GT(bar_height, 5) << "no menu bar above the client area";
    const std::vector<std::pair<int, int>> entries =
        dark_column_runs(*user_, w.x, bar_top, w.width, bar_height, 8);
    ASSERT_EQ(entries.size(), layout::main_window_menus().size())
        << "the menu bar does not show one group of text per entry";
    const Point home{(entries.back().first + entries.back().second) / 2, bar_top + bar_height / 2};

    const double pixels_per_twip = w.width / static_cast<double>(layout::kClientWidth);
    const int strip_height = static_cast<int>(kFirstPrintedLineTwips * pixels_per_twip);
    const std::vector<unsigned long> strip_before =
        screen_pixels(*user_, w.x, client_top(), w.width, strip_height);

    click_at(home);
    ASSERT_TRUE(wait_until([&] { return !program_->opened_urls().empty(); }, 10s))
        << "the click at " << home << " opened nothing";
    EXPECT_EQ(program_->opened_urls(), std::vector<std::string>{MainWindowModel::home_page_url()});

    // Nothing else follows: no second opening, no run (the window stays, the pointer rests, no
    // beep, surf.ini is not saved again).
    const bool something_happened = wait_until(
        [&] {
            return program_->opened_urls().size() != 1 || !main_window().shown_normal() ||
                   user_->pointer() != home || bells_->count() != 0;
        },
        2s, 50ms);
    EXPECT_FALSE(something_happened)
        << "after the entry: " << program_->opened_urls().size() << " openings, window "
        << (main_window().shown_normal() ? "normal" : "not normal") << ", pointer at "
        << user_->pointer() << ", " << bells_->count() << " bells";
    struct stat ini_after {};
    ASSERT_EQ(stat((program_->folder() + "/surf.ini").c_str(), &ini_after), 0);
    EXPECT_EQ(ini_after.st_ino, ini_before.st_ino) << "surf.ini was saved again";

    // Nothing printed on the window: once the pointer has left the bar (and any tooltip with
    // it), the top of the client area looks as before.
    user_->move_pointer(kRestingPlace.x, kRestingPlace.y);
    EXPECT_TRUE(wait_until(
        [&] {
            return screen_pixels(*user_, w.x, client_top(), w.width, strip_height) == strip_before;
        },
        5s, 100ms))
        << "the window shows something new where a printed link would stand";
}

}  // namespace
}  // namespace pelmorand::e2e

// The whole program on a real X server, measured from outside: start-up (exec to the mapped
// main window, beside a bare Qt window of the same size) and, for each list file given, a click
// on "HTML- list" until the "Links found:" caption changes on the screen, with the program's
// peak memory before the click (its idle peak) and after the load.
//   whole_program_load BARE_QT_WINDOW [LIST_FILE…]     inside scripts/with-x-session.sh
// Prints one line per measure; what it cannot measure it says and exits non-zero.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/settings_given.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

extern char** environ;

namespace {

using namespace pelmorand::e2e;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long status_kib(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Waits until the window called `title` is mapped; false after 30 s.
bool wait_mapped(XDisplay& x, const std::string& title) {
    return wait_until([&] { return x.window_info(title).viewable; }, 30s, 2ms);
}

// The window keeps its place for 750 ms (openbox places and decorates it after the map).
bool wait_settled(XDisplay& x, const std::string& title) {
    WindowInfo last;
    int unchanged = 0;
    return wait_until(
        [&] {
            const WindowInfo now = x.window_info(title);
            unchanged = now.shown_normal() && now.x == last.x && now.y == last.y &&
                                now.width == last.width && now.height == last.height
                            ? unchanged + 1
                            : 0;
            last = now;
            return unchanged >= 3;
        },
        20s, 250ms);
}

// The program's default settings with `list` as the list path and no autorun: only the click
// loads anything.
std::string surf_ini_for(const std::string& list) {
    return surf_ini_bytes({.list_path = list, .autorun_disabled = true});
}

int measure_start_up(XDisplay& x, const std::string& bare_window) {
    double program_s = 0;
    int width = 0;
    int height = 0;
    {
        ProgramUnderTest program;
        program.write_file("surf.ini", surf_ini_for("none.html"));
        const auto start = Clock::now();
        program.start();
        if (!wait_mapped(x, kMainWindowTitle)) {
            std::printf("start-up: the main window never appeared\n");
            return 1;
        }
        program_s = seconds_since(start);
        wait_settled(x, kMainWindowTitle);
        const WindowInfo w = x.window_info(kMainWindowTitle);
        width = w.width;
        height = w.height;
        program.stop();
    }
    wait_until([&] { return x.find_window(kMainWindowTitle) == 0; }, 10s);

    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    std::vector<char*> argv{const_cast<char*>(bare_window.c_str()), const_cast<char*>(w.c_str()),
                            const_cast<char*>(h.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, bare_window.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::printf("start-up: cannot start %s\n", bare_window.c_str());
        return 1;
    }
    const bool mapped = wait_mapped(x, "Bare Qt window");
    const double bare_s = seconds_since(start);
    const long bare_peak = status_kib(pid, "VmHWM");
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    if (!mapped) {
        std::printf("start-up: the bare Qt window never appeared\n");
        return 1;
    }
    std::printf(
        "start-up to mapped window: program %.3f s, bare Qt window %dx%d %.3f s "
        "(its peak %.1f MiB)\n",
        program_s, width, height, bare_s, bare_peak / 1024.0);
    return 0;
}

int measure_load(XDisplay& x, const std::string& list) {
    ProgramUnderTest program;
    program.write_file("surf.ini", surf_ini_for(list));
    program.start();
    if (!wait_mapped(x, kMainWindowTitle) || !wait_settled(x, kMainWindowTitle)) {
        std::printf("%s: the main window did not settle\n", list.c_str());
        return 1;
    }
    const WindowInfo w = x.window_info(kMainWindowTitle);
    // The caption "Links found: n" and the option "HTML- list", from the window's layout table.
    namespace layout = pelmorand::layout;
    const layout::TwipsRect caption =
        layout::main_window_control(layout::Role::LinksFoundCaption).rect;
    const Point top_left =
        layout_point(w, layout::kClientWidth, layout::kClientHeight, caption.x, caption.y);
    const Point bottom_right = layout_point(w, layout::kClientWidth, layout::kClientHeight,
                                            caption.x + caption.width, caption.y + caption.height);
    const int cw = bottom_right.x - top_left.x;
    const int ch = bottom_right.y - top_left.y;
    const Point option =
        main_window_point(w, layout::main_window_control(layout::Role::HtmlListOption).rect);

    x.move_pointer(option.x, option.y);
    std::this_thread::sleep_for(1s);  // a quiet second: the idle peak, before any load
    const long idle_peak = status_kib(program.pid(), "VmHWM");
    const std::vector<unsigned long> before = screen_pixels(x, top_left.x, top_left.y, cw, ch);

    const auto start = Clock::now();
    x.click();
    const bool shown = wait_until(
        [&] { return screen_pixels(x, top_left.x, top_left.y, cw, ch) != before; }, 300s, 1ms);
    const double took = seconds_since(start);
    const long load_peak = status_kib(program.pid(), "VmHWM");
    program.stop();
    if (!shown) {
        std::printf("%s: the caption never changed\n", list.c_str());
        return 1;
    }
    std::printf(
        "click to caption: %.3f s, peak RSS idle %.1f MiB, after the load %.1f MiB "
        "(+%.1f MiB)   %s\n",
        took, idle_peak / 1024.0, load_peak / 1024.0, (load_peak - idle_peak) / 1024.0,
        list.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || test_display_name().empty()) {
        std::fprintf(stderr, "usage: scripts/with-x-session.sh %s BARE_QT_WINDOW [LIST…]\n",
                     argv[0]);
        return 2;
    }
    XDisplay x;
    int failures = measure_start_up(x, argv[1]);
    for (int i = 2; i < argc; ++i) failures += measure_load(x, argv[i]);
    return failures == 0 ? 0 : 1;
}

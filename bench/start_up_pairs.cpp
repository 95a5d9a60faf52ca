// Start-up of the program beside a bare Qt window of the same size, in pairs on the same X
// server: exec to the mapped main window, then the same for bare_qt_window, the order turned
// round at every pair so that neither always starts on a warmer machine. Prints each pair and
// the median of the pairs' ratios.
//   start_up_pairs BARE_QT_WINDOW [PAIRS]      inside scripts/with-x-session.sh (PAIRS: 7)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/support/program_under_test.h"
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

bool wait_mapped(XDisplay& x, const std::string& title) {
    return wait_until([&] { return x.window_info(title).viewable; }, 30s, 2ms);
}

// Exec to the mapped main window, in seconds; its size in `size`; negative when it never came.
double program_start(XDisplay& x, std::pair<int, int>& size) {
    ProgramUnderTest program;
    program.write_file("surf.ini", surf_ini_bytes({.autorun_disabled = true}));
    const auto start = Clock::now();
    program.start();
    if (!wait_mapped(x, kMainWindowTitle)) return -1;
    const double took = seconds_since(start);
    const WindowInfo w = x.window_info(kMainWindowTitle);
    size = {w.width, w.height};
    program.stop();
    wait_until([&] { return x.find_window(kMainWindowTitle) == 0; }, 10s);
    return took;
}

double bare_start(XDisplay& x, const std::string& bare_window, std::pair<int, int> size) {
    const std::string w = std::to_string(size.first);
    const std::string h = std::to_string(size.second);
    std::vector<char*> argv{const_cast<char*>(bare_window.c_str()), const_cast<char*>(w.c_str()),
                            const_cast<char*>(h.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, bare_window.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    const bool mapped = wait_mapped(x, "Bare Qt window");
    const double took = seconds_since(start);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    wait_until([&] { return x.find_window("Bare Qt window") == 0; }, 10s);
    return mapped ? took : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || test_display_name().empty()) {
        std::fprintf(stderr, "usage: scripts/with-x-session.sh %s BARE_QT_WINDOW [PAIRS]\n",
                     argv[0]);
        return 2;
    }
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    XDisplay x;
    std::pair<int, int> size{0, 0};
    if (program_start(x, size) < 0) {  // a first start that warms the caches for both
        std::printf("start-up: the main window never appeared\n");
        return 1;
    }
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        double program_s = 0;
        double bare_s = 0;
        if (i % 2 == 0) {
            program_s = program_start(x, size);
            bare_s = bare_start(x, argv[1], size);
        } else {
            bare_s = bare_start(x, argv[1], size);
            program_s = program_start(x, size);
        }
        if (program_s < 0 || bare_s < 0) {
            std::printf("pair %d: a window never appeared\n", i + 1);
            return 1;
        }
        ratios.push_back(program_s / bare_s);
        std::printf("pair %d: program %.3f s, bare Qt window %dx%d %.3f s, ratio %.2f\n", i + 1,
                    program_s, size.first, size.second, bare_s, ratios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "start-up to mapped window, program / bare Qt window: median %.2f (range %.2f-%.2f, "
        "%d pairs)\n",
        ratios[ratios.size() / 2], ratios.front(), ratios.back(), pairs);
    return 0;
}

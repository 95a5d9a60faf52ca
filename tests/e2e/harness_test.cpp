// The end-to-end harness itself, where a fault would spoil other tests: a program outliving a
// test process that died, and a window search ended by a window that closed meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

// Last: Xlib's macros (None, Bool) would break GoogleTest's headers.
#include <X11/Xlib.h>

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

// Whether the process runs: it exists and is no zombie waiting for a parent to reap it.
bool process_runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return false;
    }
    const size_t name_end = text.rfind(')');  // the state follows the name in parentheses
    return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] != 'Z';
}

// A forked child of the test process that runs `body` and never returns into the test.
template <typename Body>
pid_t fork_child(Body&& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        body();
        _exit(0);
    }
    return pid;
}

class HarnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (test_display_name().empty()) {
            GTEST_FAIL() << kNoTestDisplay;
        }
    }
};

TEST_F(HarnessTest, AProgramEndsWithItsTestProcessWhenThatDiesWithoutCleaningUp) {
    if (ProgramUnderTest::built_program().empty()) {
        GTEST_SKIP() << "this build has no program (PELMORAND_GUI off?)";
    }
    XDisplay user;
    ASSERT_TRUE(wait_until([&] { return user.find_window(kMainWindowTitle) == 0; }, 10s))
        << "a main window of an earlier test is still on the display";
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);

    // The test process that dies: it starts the program, tells its folder and process id, and
    // is killed without running a destructor.
    const pid_t dying = fork_child([&] {
        ::close(report[0]);
        try {
            auto* program = new ProgramUnderTest();
            program->start();
            const std::string said =
                program->folder() + "\n" + std::to_string(program->pid()) + "\n";
            if (::write(report[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) {
                _exit(1);
            }
        } catch (...) {
            _exit(1);
        }
        pause();
    });
    ASSERT_GT(dying, 0);
    ::close(report[1]);
    std::string said;
    char buffer[256];
    // Two lines, or the end of the pipe when the child gave up; it stays alive after telling.
    while (std::count(said.begin(), said.end(), '\n') < 2) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        said.append(buffer, static_cast<size_t>(n));
    }
    ::close(report[0]);
    std::istringstream lines(said);
    std::string folder;
    pid_t program = -1;
    lines >> folder >> program;
    if (folder.empty() || program <= 0) {
        kill(dying, SIGKILL);
        waitpid(dying, nullptr, 0);
        FAIL() << "the child did not start the program: \"" << said << "\"";
    }

    const bool shown = wait_until([&] { return user.window_info(kMainWindowTitle).viewable; }, 20s);
    kill(dying, SIGKILL);
    waitpid(dying, nullptr, 0);
    EXPECT_TRUE(shown) << "the main window did not appear";
    EXPECT_TRUE(wait_until([&] { return !process_runs(program); }, 10s))
        << "the program outlived its test process";
    EXPECT_TRUE(wait_until([&] { return user.find_window(kMainWindowTitle) == 0; }, 10s))
        << "the main window stayed on the display";

    if (process_runs(program)) {
        kill(program, SIGKILL);  // not to spoil the tests after this one
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(HarnessTest, FindingAWindowLivesThroughWindowsThatCloseDuringTheSearch) {
    const std::string display_name = test_display_name();
    // Another client opens and closes named top-level windows, again and again.
    const pid_t churn = fork_child([&] {
        Display* display = XOpenDisplay(display_name.c_str());
        if (display == nullptr) {
            _exit(1);
        }
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        Window windows[20];
        for (int round = 0;; ++round) {
            for (Window& window : windows) {
                window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0,
                                       CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect, &attributes);
                XStoreName(display, window, "vanishing");
            }
            XSync(display, False);
            // Kept for 0 to 9 ms: a search sees some of them and misses others that close.
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 10));
            for (const Window window : windows) {
                XDestroyWindow(display, window);
            }
            XSync(display, False);
        }
    });
    ASSERT_GT(churn, 0);

    XDisplay user;
    int searches = 0;
    int found = 0;
    // At least 3 s of searching; on a busy machine, where a search is slow and the windows live
    // a few milliseconds, on until one search has seen them (20 s at most).
    const auto start = std::chrono::steady_clock::now();
    const auto searching = [&] {
        const auto now = std::chrono::steady_clock::now();
        return now < start + 3s || (found == 0 && now < start + 20s);
    };
    while (searching()) {
        EXPECT_EQ(user.find_window("a title no window has"), 0UL);
        if (user.find_window("vanishing") != 0) {
            ++found;
        }
        ++searches;
    }
    int churn_status = 0;
    const bool churn_ran = waitpid(churn, &churn_status, WNOHANG) == 0;
    kill(churn, SIGKILL);
    waitpid(churn, nullptr, 0);
    ASSERT_TRUE(churn_ran) << "the other client ended early, status " << churn_status;
    EXPECT_GT(found, 0) << "the other client's windows were never there: no test of vanishing";
    std::cout << searches << " searches, " << found << " found a vanishing window\n";
}

}  // namespace
}  // namespace pelmorand::e2e

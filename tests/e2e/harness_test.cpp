// The end-to-end harness itself, where a fault would spoil other tests: a window search ended by
// a window that closed meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

// Last: Xlib's macros (None, Bool) would break GoogleTest's headers.
#include <X11/Xlib.h>

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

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
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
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

// One copy per user session: a second start of the program, while the first one is idle (even
// minimised), in a run or waiting for a capture, brings the first one's window to the front and
// ends with status 0 without writing any surf.ini. A copy that crashed leaves a socket behind
// that must not stop the next start; a copy that hangs makes a second start say so and fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

// Xlib last: its macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class SingleInstanceTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // No autorun: only the test starts a run.
        given_settings({.autorun_disabled = true, .info_window_hidden = false});
    }

    // Every start of this test shares the first program's runtime folder, as the starts of one
    // user's session do.
    std::string runtime_folder() const { return program_->folder() + "/runtime"; }

    // A second copy of the program in a folder of its own, started in the same session.
    std::unique_ptr<ProgramUnderTest> start_another() {
        auto other = std::make_unique<ProgramUnderTest>();
        ProgramUnderTest::Launch launch;
        launch.extra_environment.push_back("XDG_RUNTIME_DIR=" + runtime_folder());
        other->start(launch);
        return other;
    }

    // Starts a second copy and expects it to end at once with status 0, having written nothing.
    void expect_second_start_hands_over() {
        const std::optional<std::string> surf_ini_before = program_->read_file("surf.ini");
        const auto started = std::chrono::steady_clock::now();
        std::unique_ptr<ProgramUnderTest> second = start_another();
        ASSERT_TRUE(wait_until([&] { return !second->running(); }, 10s))
            << "the second start did not end";
        // For the record, not asserted: timings on a shared machine say nothing in a test.
        std::cout << "second start ended after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - started)
                         .count()
                  << " ms\n";
        EXPECT_TRUE(WIFEXITED(second->exit_status()) && WEXITSTATUS(second->exit_status()) == 0)
            << "status " << second->exit_status() << ", output: " << second->output();
        EXPECT_EQ(program_->read_file("surf.ini"), surf_ini_before) << "surf.ini changed";
        EXPECT_FALSE(second->read_file("surf.ini")) << "the second start wrote surf.ini";
        EXPECT_FALSE(fs::exists(second->config_folder() + "/pelmorand/surf.ini"));
        EXPECT_TRUE(program_->running()) << "the first copy ended";
    }

    // The window the window manager reports as active (_NET_ACTIVE_WINDOW), or 0.
    XWindow active_window() {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Display* d = user_->raw();
        const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        XWindow window = 0;
        if (XGetWindowProperty(d, user_->root(), active, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && count == 1 && format == 32) {
            window = *reinterpret_cast<unsigned long*>(data);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return window;
    }

    // The main window is back in the normal state and is the active one.
    void expect_main_window_in_front() {
        EXPECT_TRUE(wait_until([&] { return main_window().shown_normal(); }, 10s))
            << "the first copy's window is not shown";
        EXPECT_TRUE(wait_until(
            [&] { return active_window() == user_->find_window(kMainWindowTitle); }, 10s))
            << "the first copy's window is not the active one";
    }
};

TEST_F(SingleInstanceTest, ASecondStartBringsTheIdleWindowToTheFrontAndEnds) {
    start_and_wait_for_window();
    // Another program's window over it, with the focus.
    Display* d = user_->raw();
    const Window other = XCreateSimpleWindow(d, user_->root(), 0, 0, 800, 600, 0, 0, 0);
    XStoreName(d, other, "another program");
    XMapRaised(d, other);
    XSync(d, False);
    ASSERT_TRUE(wait_until([&] { return active_window() == other; }, 10s))
        << "the other window did not get the focus";
    expect_second_start_hands_over();
    expect_main_window_in_front();
    XDestroyWindow(d, other);
    XSync(d, False);
}

// A first copy that hangs (stopped here) still has its socket: the system takes the second
// start's connection and request, but nothing answers and nothing comes to the front.
TEST_F(SingleInstanceTest, ASecondStartWhoseFirstCopyDoesNotAnswerSaysSoAndFails) {
    start_and_wait_for_window();
    ASSERT_EQ(::kill(program_->pid(), SIGSTOP), 0);
    std::unique_ptr<ProgramUnderTest> second = start_another();
    const bool ended = wait_until([&] { return !second->running(); }, 10s);
    ::kill(program_->pid(), SIGCONT);
    ASSERT_TRUE(ended) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(second->exit_status()) && WEXITSTATUS(second->exit_status()) != 0)
        << "status " << second->exit_status() << ", output: " << second->output();
    EXPECT_NE(second->output().find("does not answer"), std::string::npos)
        << "output: " << second->output();
    EXPECT_FALSE(second->read_file("surf.ini")) << "the second start wrote surf.ini";
    EXPECT_TRUE(program_->running()) << "the first copy ended";
}

TEST_F(SingleInstanceTest, ASecondStartRestoresTheMinimisedIdleWindow) {
    start_and_wait_for_window();
    Display* d = user_->raw();
    XIconifyWindow(d, user_->find_window(kMainWindowTitle), DefaultScreen(d));
    XSync(d, False);
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s));
    expect_second_start_hands_over();
    expect_main_window_in_front();
}

TEST_F(SingleInstanceTest, ASecondStartDuringARunBringsTheWindowBack) {
    start_and_wait_for_window();
    click_run();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s)) << "no run started";
    expect_second_start_hands_over();
    expect_main_window_in_front();
}

TEST_F(SingleInstanceTest, ASecondStartWhileACaptureWaitsBringsTheWindowBackAndKeepsTheCapture) {
    start_and_wait_for_window();
    click_control(layout::Role::PositionButton, 0);
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s))
        << "the click on Position 1 did not start a capture";
    expect_second_start_hands_over();
    expect_main_window_in_front();

    // The capture still waits: Enter completes it with its beep.
    const int bells = bells_->count();
    user_->move_pointer(kRestingPlace.x + 20, kRestingPlace.y + 20);
    user_->press_key(XK_Return);
    const bool beeped = wait_until([&] { return bells_->count() > bells; }, 10s);
    user_->release_key(XK_Return);
    EXPECT_TRUE(beeped) << "Enter after the second start completed no capture";
}

TEST_F(SingleInstanceTest, TheSocketIsPrivateAndACrashedCopyDoesNotBlockTheNextStart) {
    start_and_wait_for_window();
    struct stat folder {};
    ASSERT_EQ(stat(runtime_folder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 077, 0U) << "others can enter the socket's folder";
    std::optional<fs::path> socket;
    for (const auto& entry : fs::directory_iterator(runtime_folder())) {
        if (entry.is_socket() && entry.path().filename().string().starts_with("pelmorand-")) {
            socket = entry.path();
        }
    }
    ASSERT_TRUE(socket) << "no socket in " << runtime_folder();
    struct stat info {};
    ASSERT_EQ(stat(socket->c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(info.st_mode & 077, 0U) << "others may connect to the socket";

    kill(program_->pid(), SIGKILL);
    ASSERT_TRUE(wait_until([&] { return !program_->running(); }, 10s));
    ASSERT_TRUE(wait_until([&] { return user_->find_window(kMainWindowTitle) == 0; }, 10s));
    ASSERT_TRUE(fs::exists(*socket)) << "the crash left no socket behind; nothing to test";

    std::unique_ptr<ProgramUnderTest> next = start_another();
    EXPECT_TRUE(window_settles(kMainWindowTitle)) << next->output();
    EXPECT_TRUE(next->running());
}

// Without a runtime folder the lock and the socket go to the program's folder in the user's cache,
// made 0700: a folder under /tmp could have been made first by another user, who would so switch
// the one-copy guard off.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheUsersCacheHoldsTheSocket) {
    const std::string cache = program_->folder() + "/home/.cache";
    ProgramUnderTest::Launch launch;
    launch.extra_environment = {"XDG_RUNTIME_DIR=", "XDG_CACHE_HOME=" + cache};
    program_->start(launch);
    ASSERT_TRUE(window_settles(kMainWindowTitle));
    struct stat folder {};
    ASSERT_EQ(stat((cache + "/pelmorand").c_str(), &folder), 0) << program_->output();
    EXPECT_EQ(folder.st_mode & 0777, 0700U);
    bool socket = false;
    for (const auto& entry : fs::directory_iterator(cache + "/pelmorand")) {
        socket = socket || entry.is_socket();
    }
    EXPECT_TRUE(socket) << "no socket in " << cache << "/pelmorand";

    auto second = std::make_unique<ProgramUnderTest>();
    second->start(launch);
    ASSERT_TRUE(wait_until([&] { return !second->running(); }, 10s)) << "the second start ran on";
    EXPECT_TRUE(WIFEXITED(second->exit_status()) && WEXITSTATUS(second->exit_status()) == 0)
        << second->output();
    EXPECT_TRUE(program_->running());
}

}  // namespace
}  // namespace pelmorand::e2e

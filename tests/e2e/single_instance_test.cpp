// One copy per user session: a second start of the program, while the first one is idle (even
// minimised), in a run or waiting for a capture, brings the first one's window to the front and
// ends with status 0 without writing any surf.ini. A copy that crashed leaves a socket behind
// that must not stop the next start; a copy that hangs makes a second start say so and fail; a
// burst of connections that say nothing does not end the copy's channel.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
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

    // The socket the copy listens on, in the shared runtime folder; nullopt when there is none.
    std::optional<fs::path> copy_socket() const {
        for (const auto& entry : fs::directory_iterator(runtime_folder())) {
            if (entry.is_socket() && entry.path().filename().string().starts_with("pelmorand-")) {
                return entry.path();
            }
        }
        return std::nullopt;
    }

    // Whether a start with --status gets the running copy's status line.
    bool status_answers() {
        auto asking = std::make_unique<ProgramUnderTest>();
        ProgramUnderTest::Launch launch;
        launch.extra_environment.push_back("XDG_RUNTIME_DIR=" + runtime_folder());
        launch.arguments = {"--status"};
        asking->start(launch);
        if (!wait_until([&] { return !asking->running(); }, 10s)) return false;
        return WIFEXITED(asking->exit_status()) && WEXITSTATUS(asking->exit_status()) == 0 &&
               asking->output().find("autorun off") != std::string::npos;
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
    const std::optional<fs::path> socket = copy_socket();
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

// More connections at once than the copy may open files (ulimit -n 1024), each saying nothing and
// held open: the copy keeps only a few waiting and sends the oldest away, so it neither runs out
// of descriptors nor stops listening (it used to close and remove its socket for good).
TEST_F(SingleInstanceTest, ABurstOfSilentConnectionsLeavesTheCopyAnswering) {
    constexpr unsigned long kCopysOpenFiles = 1024;
    constexpr size_t kBurst = 1100;
    // This test holds the burst's connections itself.
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    const rlimit before = own;
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < kBurst + 100) {
        GTEST_SKIP() << "this process may open only " << own.rlim_max << " files";
    }
    own.rlim_cur = kBurst + 100;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);

    ProgramUnderTest::Launch launch;
    launch.open_files_limit = kCopysOpenFiles;
    program_->start(launch);
    ASSERT_TRUE(window_settles(kMainWindowTitle));
    const std::optional<fs::path> socket = copy_socket();
    ASSERT_TRUE(socket) << "no socket in " << runtime_folder();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket->string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket->c_str());

    std::vector<int> burst;
    const auto gives_up = std::chrono::steady_clock::now() + 20s;
    while (burst.size() < kBurst && std::chrono::steady_clock::now() < gives_up) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        // A copy that takes no connections fills its queue; a connect then waits at most this.
        const timeval wait_at_most{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait_at_most, sizeof wait_at_most);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            burst.push_back(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error == ENOENT || error == ECONNREFUSED) break;  // nobody listens there any more
    }
    std::cout << burst.size() << " connections made\n";  // for the record

    const auto burst_end = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_until([&] { return status_answers(); }, 20s))
        << "--status after the burst got no answer";
    // For the record, not asserted: timings on a shared machine say nothing in a test.
    std::cout << "--status answered "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - burst_end)
                     .count()
              << " ms after the burst\n";
    expect_second_start_hands_over();
    for (const int fd : burst) ::close(fd);
    EXPECT_TRUE(program_->running());
    setrlimit(RLIMIT_NOFILE, &before);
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

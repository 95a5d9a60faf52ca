// A surf.ini that the user cannot read, with the real program on a real X server, run as an
// unprivileged user (root reads any file): the start says so in a message box, the first RUN
// says the settings cannot be saved there, the next RUN says nothing, and the file keeps its
// bytes and its mode throughout. Settings that cannot be saved: a --run from the command line is
// answered although its save's message box is up, and the copy ends cleanly on --quit.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The title of the program's own message boxes.
constexpr const char* kMessageTitle = "Pelmorand";
// The user the program runs as: an unprivileged one that every Debian system has.
constexpr const char* kUnprivilegedUser = "nobody";

class UnreadableSettingsTest : public RunningProgramTest {
protected:
    // Gives the program folder (home and runtime folder included) to `user`.
    static void give_everything_to(const std::string& folder, const passwd& user) {
        ASSERT_EQ(::lchown(folder.c_str(), user.pw_uid, user.pw_gid), 0);
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), user.pw_uid, user.pw_gid), 0) << entry.path();
        }
    }

    // The message box that is up now, waited for; 0 when none came.
    XWindow message_box() {
        XWindow box = 0;
        wait_until(
            [&] {
                box = user_->find_window(kMessageTitle);
                return box != 0 && user_->window_info(box).viewable;
            },
            20s);
        return box;
    }

    // Starts another copy of the program with `option`, as the user would in the same session,
    // and waits for it to end: its exit status (-1 when it did not end or was killed) and its
    // output.
    std::pair<int, std::string> ask(const std::string& option) {
        ProgramUnderTest other;
        ProgramUnderTest::Launch launch;
        launch.extra_environment.push_back("XDG_RUNTIME_DIR=" + program_->folder() + "/runtime");
        launch.arguments = {option};
        other.start(launch);
        if (!wait_until([&] { return !other.running(); }, 10s)) return {-1, other.output()};
        const int status = other.exit_status();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, other.output()};
    }
};

TEST_F(UnreadableSettingsTest, IsReportedAtStartAndNeverWrittenOver) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start the program as another user";
    }
    const passwd* found = ::getpwnam(kUnprivilegedUser);
    ASSERT_NE(found, nullptr) << "no user " << kUnprivilegedUser;
    const passwd user = *found;

    const std::string bytes = given_settings({.autorun_disabled = true});
    const std::string ini = program_->folder() + "/surf.ini";
    give_everything_to(program_->folder(), user);
    ASSERT_EQ(::chmod(ini.c_str(), 0), 0);  // its owner may not read it

    ProgramUnderTest::Launch launch;
    launch.as_user = user.pw_uid;
    program_->start(launch);
    XWindow box = message_box();
    ASSERT_NE(box, 0UL) << "no message at start about the unreadable surf.ini";
    user_->close_window(box);
    ASSERT_TRUE(window_settles(kMainWindowTitle));

    // The first RUN would save the defaults over the file: it says that it cannot save there.
    click_run();
    box = message_box();
    ASSERT_NE(box, 0UL) << "the first RUN did not say that the settings cannot be saved";
    user_->close_window(box);
    ASSERT_TRUE(main_window_minimises());
    ASSERT_TRUE(move_the_mouse_until_the_run_stops());

    // The second RUN says nothing more: the window goes away and no box comes.
    ASSERT_TRUE(window_settles(kMainWindowTitle));
    click_run();
    ASSERT_TRUE(main_window_minimises());
    EXPECT_FALSE(wait_until(
        [&] {
            const XWindow another = user_->find_window(kMessageTitle);
            return another != 0 && user_->window_info(another).viewable;
        },
        2s))
        << "the user was told a second time";
    EXPECT_TRUE(program_->running());

    ASSERT_TRUE(program_->read_file("surf.ini")) << "surf.ini is gone";
    EXPECT_EQ(*program_->read_file("surf.ini"), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(ini.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0U) << "the file's mode changed";
    EXPECT_EQ(info.st_uid, user.pw_uid);
    EXPECT_FALSE(fs::exists(ini + ".bak"));
}

// The run's save fails (a folder stands where surf.ini would be replaced) and says so in a
// message box, whose own event loop runs while the request is being handled: the asking start
// has its answer at once, and the connection it came on is not used once gone (the copy used to
// answer only after the box, too late, and to write to the connection it had freed meanwhile).
TEST_F(UnreadableSettingsTest, RunFromTheCommandLineIsAnsweredWhileTheSaveFailureIsShown) {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    start_and_wait_for_window();
    const std::string ini = program_->folder() + "/surf.ini";
    ASSERT_TRUE(fs::remove(ini));
    ASSERT_TRUE(fs::create_directory(ini));

    const auto [run_status, run_output] = ask("--run");
    EXPECT_EQ(run_status, 0) << run_output;
    const XWindow box = message_box();
    ASSERT_NE(box, 0UL) << "the run did not say that the settings cannot be saved";
    user_->close_window(box);
    EXPECT_TRUE(main_window_minimises()) << "the run did not start";

    const auto [quit_status, quit_output] = ask("--quit");
    EXPECT_EQ(quit_status, 0) << quit_output;
    ASSERT_TRUE(wait_until([&] { return !program_->running(); }, 10s)) << "--quit left it running";
    EXPECT_TRUE(WIFEXITED(program_->exit_status()) && WEXITSTATUS(program_->exit_status()) == 0)
        << "status " << program_->exit_status() << ", output: " << program_->output();
}

}  // namespace
}  // namespace pelmorand::e2e

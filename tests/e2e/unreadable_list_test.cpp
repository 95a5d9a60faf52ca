// A link list that is a named pipe, with the real program on a real X server: the run that the
// autorun starts reports the list at once (a blocking open would freeze the window before any
// box appeared) and, once the box is closed, finishes its steps: the window stays minimised and
// the settings are saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLoadErrorTitle = "Quenwick Error";

ino_t inode_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

using UnreadableListTest = RunningProgramTest;

TEST_F(UnreadableListTest, APipeAsTheListIsReportedAtOnceAndTheRunStillSaves) {
    const std::string pipe = program_->folder() + "/links.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // no writer ever comes
    given_settings({.list_path = pipe,
                    .list_source = ListSource::TextList,
                    .autorun_seconds = "1"});  // autorun after a second
    const std::string ini = program_->folder() + "/surf.ini";
    const ino_t written = inode_of(ini);

    start_and_wait_for_window();
    XWindow box = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            box = user_->find_window(kLoadErrorTitle);
            return box != 0 && user_->window_info(box).viewable;
        },
        20s))
        << "no \"" << kLoadErrorTitle << "\" box: the run never came to the list, or hangs in it";

    user_->close_window(box);
    EXPECT_TRUE(wait_until([&] { return inode_of(ini) != written; }, 10s))
        << "the run did not save surf.ini after the failed load";
    EXPECT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s))
        << "the run did not go on to minimise the window";
    EXPECT_TRUE(program_->running());
}

}  // namespace
}  // namespace pelmorand::e2e

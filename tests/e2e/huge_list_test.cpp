// A link list of 8 GB with no link in it (a sparse file: it takes no room on the disk), with the
// real program on a real X server. Such a list is read to its end, which takes minutes: the
// window must go on answering meanwhile, a move of the mouse must stop the run while the list is
// still being read, and the reading must stop with the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr uintmax_t kListSize = uintmax_t{8} << 30;

// The bytes the process has read so far (rchar of /proc/PID/io: files and sockets alike).
std::optional<uint64_t> bytes_read(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return std::nullopt;
}

using HugeListTest = RunningProgramTest;

TEST_F(HugeListTest, TheMouseStopsARunWhileItReadsAHugeListAndTheReadingStopsWithIt) {
    const std::string list = program_->folder() + "/bookmarks.html";
    std::ofstream(list).close();
    fs::resize_file(list, kListSize);
    given_settings({.list_path = list,
                    .list_source = ListSource::HtmlList,
                    .mover_enabled = false,
                    .autorun_disabled = true});
    start_and_wait_for_window();

    click_run();
    ASSERT_TRUE(main_window_minimises())
        << "the window did not go away after RUN: it hangs in the list";
    ASSERT_TRUE(move_the_mouse_until_the_run_stops())
        << "moving the mouse did not stop the run: the window hangs in the list";
    const std::optional<uint64_t> read_at_stop = bytes_read(program_->pid());
    ASSERT_TRUE(read_at_stop);
    EXPECT_LT(*read_at_stop, kListSize)
        << "the whole list was read before the run stopped, so this proves nothing";

    // The reading ended with the run: from one look to the next the program reads next to
    // nothing (the X connection's events), where the list's reading takes megabytes.
    std::optional<uint64_t> previous = bytes_read(program_->pid());
    EXPECT_TRUE(wait_until(
        [&] {
            const std::optional<uint64_t> now = bytes_read(program_->pid());
            const bool still = now && previous && *now - *previous < (uint64_t{1} << 20);
            previous = now;
            return still;
        },
        10s, 500ms))
        << "the program goes on reading the list after the run stopped";
    EXPECT_TRUE(program_->running());
}

}  // namespace
}  // namespace pelmorand::e2e

// Opening and reading files: only a regular file is read, and a path that names a pipe, a device
// or a folder fails at once instead of blocking; reading the beginning of a file keeps whole lines.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/portable.h"
#include "tests/unit/settings/temp_folder.h"

namespace pelmorand {
namespace {

using testing::TempFolder;
using testing::write_file;

struct UnreadablePath {
    const char* name;
    std::string (*make)(const TempFolder& folder);
};

class UnreadablePaths : public ::testing::TestWithParam<UnreadablePath> {};

// Each of these would block a plain open or read (a FIFO without a writer), never end (a device)
// or is no file at all. The test would hang, not fail, if the open blocked.
TEST_P(UnreadablePaths, AreFilesThatCannotBeRead) {
    TempFolder folder;
    const std::string path = GetParam().make(folder);
    EXPECT_FALSE(ReadableFile::open(path).has_value());
    EXPECT_FALSE(read_whole_file(path).has_value());
    EXPECT_FALSE(read_file_start(path, 100).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnreadablePaths,
    ::testing::Values(
        UnreadablePath{"Fifo",
                       [](const TempFolder& folder) {
                           const std::string path =
                               testing::pipe_without_writer(folder / "list.fifo");
                           if (path.empty()) ADD_FAILURE() << "no pipe";
                           return path;
                       }},
        UnreadablePath{"DevZero", [](const TempFolder&) { return std::string("/dev/zero"); }},
        UnreadablePath{"Folder", [](const TempFolder& folder) { return folder.path(); }},
        UnreadablePath{"Missing", [](const TempFolder& folder) { return folder / "none.txt"; }},
        UnreadablePath{"Empty", [](const TempFolder&) { return std::string(); }},
        UnreadablePath{"WithNulByte",
                       [](const TempFolder& folder) {
                           write_file(folder / "a", "x");
                           return folder / std::string("a\0b", 3);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadableFile, ReadsByOffsetAndSeesTheFileAsItIsNow) {
    TempFolder folder;
    const std::string path = folder / "list.txt";
    write_file(path, "0123456789");
    std::optional<ReadableFile> file = ReadableFile::open(path);
    ASSERT_TRUE(file.has_value());
    char out[16] = {};
    ASSERT_EQ(file->read_at(3, out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "3456");
    EXPECT_EQ(file->read_at(8, out, 16), 2u);
    EXPECT_EQ(file->read_at(10, out, 16), 0u);

    ASSERT_EQ(::truncate(path.c_str(), 5), 0);  // shrinks while open
    EXPECT_EQ(file->read_at(3, out, 16), 2u);
    EXPECT_EQ(file->read_at(8, out, 16), 0u);
    EXPECT_FALSE(file->failed());
}

struct StartCase {
    const char* name;
    std::string content;
    size_t limit;
    std::string expected;
};

class ReadFileStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ReadFileStart, KeepsWholeLinesWithinTheLimit) {
    TempFolder folder;
    write_file(folder / "f", GetParam().content);
    EXPECT_EQ(read_file_start(folder / "f", GetParam().limit), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFileStart,
    ::testing::Values(StartCase{"ShorterFileIsWhole", "a\r\nb", 10, "a\r\nb"},
                      StartCase{"FileOfExactlyTheLimitIsWhole", "a\r\nbc", 5, "a\r\nbc"},
                      StartCase{"LongerFileEndsAtTheLastLineEnd", "a\r\nbc\r\nde", 8,
                                "a\r\nbc\r\n"},
                      StartCase{"CutBetweenCrAndLfKeepsTheCr", "a\r\nb", 2, "a\r"},
                      StartCase{"NoLineEndWithinTheLimitGivesNothing", "abcdef", 3, ""},
                      StartCase{"EmptyFile", "", 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmorand

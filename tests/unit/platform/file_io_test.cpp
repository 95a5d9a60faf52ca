// Opening and reading files: only a regular file is read, and a path that names a pipe, a device
// or a folder fails at once instead of blocking, saying whether something stands there; reading
// the beginning of a file keeps whole lines. Replacing a file: the mode a new file gets and an
// old one keeps, and a symbolic link that keeps leading to the replaced file.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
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

struct WithinCase {
    const char* name;
    std::string content;
    size_t limit;
    std::optional<std::string> expected;  // nullopt: too large to read whole
};

class ReadWholeFileWithin : public ::testing::TestWithParam<WithinCase> {};

// A file read whole or not at all is never taken from a part of it.
TEST_P(ReadWholeFileWithin, GivesTheWholeFileOrSaysItIsTooLarge) {
    TempFolder folder;
    write_file(folder / "f", GetParam().content);
    ReadProblem problem;
    EXPECT_EQ(read_whole_file_within(folder / "f", GetParam().limit, &problem),
              GetParam().expected);
    if (!GetParam().expected) {
        EXPECT_TRUE(problem.exists) << "the file stands there: it must not be written over";
        EXPECT_NE(problem.reason.find("larger than"), std::string::npos) << problem.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWholeFileWithin,
    ::testing::Values(WithinCase{"ShorterFileIsWhole", "a\r\nb", 10, "a\r\nb"},
                      WithinCase{"FileOfExactlyTheLimitIsWhole", "a\r\nbc", 5, "a\r\nbc"},
                      WithinCase{"OneByteMoreIsTooLarge", "a\r\nbc\n", 5, std::nullopt},
                      WithinCase{"EmptyFile", "", 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Permission bits, symbolic links and pipes in the file system are POSIX means; the Windows build
// keeps its folders' access lists and replaces the file it is given.
#ifndef _WIN32

struct StandingCase {
    const char* name;
    std::string (*make)(const TempFolder& folder);
    bool exists;  // something stands at the path that the user may want kept
};

class WhatStandsThere : public ::testing::TestWithParam<StandingCase> {};

// A file that cannot be read but stands there may hold what the user wants kept; a missing one
// holds nothing.
TEST_P(WhatStandsThere, IsToldByTheReadProblem) {
    TempFolder folder;
    const std::string path = GetParam().make(folder);
    ReadProblem problem;
    EXPECT_FALSE(read_file_start(path, 100, &problem).has_value());
    EXPECT_EQ(problem.exists, GetParam().exists) << problem.reason;
    EXPECT_FALSE(problem.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WhatStandsThere,
    ::testing::Values(
        StandingCase{"Pipe",
                     [](const TempFolder& folder) {
                         return testing::pipe_without_writer(folder / "surf.ini");
                     },
                     true},
        StandingCase{"Folder", [](const TempFolder& folder) { return folder.path(); }, true},
        StandingCase{"LinkToNothing",
                     [](const TempFolder& folder) {
                         std::filesystem::create_symlink(folder / "gone.ini", folder / "surf.ini");
                         return folder / "surf.ini";
                     },
                     true},
        StandingCase{"Missing", [](const TempFolder& folder) { return folder / "surf.ini"; },
                     false},
        StandingCase{"BelowAFile",
                     [](const TempFolder& folder) {
                         write_file(folder / "a", "x");
                         return folder / "a/surf.ini";
                     },
                     false},
        StandingCase{"NoPath", [](const TempFolder&) { return std::string(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets the process's umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

mode_t mode_of(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

size_t entries_in(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

struct ModeCase {
    const char* name;
    FileAccess access;
    std::optional<mode_t> old_mode;  // nullopt: no file yet
    mode_t expected;
};

class ReplacedFileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ReplacedFileMode, IsAsAskedOrKeptFromTheOldFile) {
    const ScopedUmask umask(022);
    TempFolder folder;
    const std::string path = folder / "surf.ini";
    if (GetParam().old_mode) {
        write_file(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), *GetParam().old_mode), 0);
    }
    std::string error;
    ASSERT_TRUE(replace_file_atomically(path, "new", &error, GetParam().access)) << error;
    EXPECT_EQ(read_whole_file(path), "new");
    EXPECT_EQ(mode_of(path), GetParam().expected) << std::oct << mode_of(path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedFileMode,
    ::testing::Values(
        ModeCase{"NewUsualFileFollowsTheUmask", FileAccess::Usual, std::nullopt, 0644},
        ModeCase{"NewSettingsFileIsTheUsersAlone", FileAccess::NewPrivate, std::nullopt, 0600},
        ModeCase{"NewSecretIsTheUsersAlone", FileAccess::Private, std::nullopt, 0600},
        ModeCase{"UsualFileKeepsItsMode", FileAccess::Usual, 0640, 0640},
        ModeCase{"SettingsFileKeepsTheModeTheUserGaveIt", FileAccess::NewPrivate, 0644, 0644},
        ModeCase{"SecretReadableByOthersBecomesTheUsersAlone", FileAccess::Private, 0644, 0600}),
    [](const auto& info) { return std::string(info.param.name); });

// A settings file kept in a dotfiles repository and linked into place (relatively, as such tools
// link): the link stays, the file it leads to is replaced where it lies and keeps its mode.
TEST(ReplaceFileAtomically, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "dotfiles/pelmorand");
    std::filesystem::create_directories(folder / "config");
    const std::string target = folder / "dotfiles/pelmorand/surf.ini";
    write_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = folder / "config/surf.ini";
    std::filesystem::create_symlink("../dotfiles/pelmorand/surf.ini", link);

    std::string error;
    ASSERT_TRUE(replace_file_atomically(link, "new", &error, FileAccess::NewPrivate)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_whole_file(target), "new");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(entries_in(folder / "dotfiles/pelmorand"), 1u) << "a temporary file was left";
    EXPECT_EQ(entries_in(folder / "config"), 1u);
}

TEST(ReplaceFileAtomically, ALinkToNothingYetGetsItsFile) {
    TempFolder folder;
    std::filesystem::create_symlink(folder / "grant", folder / "portal-grant");
    ASSERT_TRUE(
        replace_file_atomically(folder / "portal-grant", "token", nullptr, FileAccess::Private));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "portal-grant"));
    EXPECT_EQ(read_whole_file(folder / "grant"), "token");
    EXPECT_EQ(mode_of(folder / "grant"), 0600u);
}

struct RefusedCase {
    const char* name;
    std::string (*make)(const TempFolder& folder);  // the path to write; what stands there stays
    const char* reason;                             // part of the error
};

class RefusedReplacement : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedReplacement, LeavesWhatStandsThere) {
    TempFolder folder;
    const std::string path = GetParam().make(folder);
    std::string error;
    EXPECT_FALSE(replace_file_atomically(path, "new", &error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::is_regular_file(path, ignored));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedReplacement,
    ::testing::Values(RefusedCase{"Pipe",
                                  [](const TempFolder& folder) {
                                      return testing::pipe_without_writer(folder / "surf.ini");
                                  },
                                  "pipe"},
                      RefusedCase{"Folder",
                                  [](const TempFolder& folder) {
                                      std::filesystem::create_directory(folder / "surf.ini");
                                      return folder / "surf.ini";
                                  },
                                  "folder"},
                      RefusedCase{"LoopOfLinks",
                                  [](const TempFolder& folder) {
                                      std::filesystem::create_symlink(folder / "b", folder / "a");
                                      std::filesystem::create_symlink(folder / "a", folder / "b");
                                      return folder / "a";
                                  },
                                  "symbolic links"},
                      RefusedCase{"NoPath", [](const TempFolder&) { return std::string(); },
                                  "no folder"}),
    [](const auto& info) { return std::string(info.param.name); });

#endif  // _WIN32

}  // namespace
}  // namespace pelmorand

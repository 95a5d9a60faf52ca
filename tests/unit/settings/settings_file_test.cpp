#include "settings/settings_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "tests/unit/settings/temp_folder.h"

namespace pelmorand {
namespace {

const std::string kSomeSettings = "c:\\\r\n30\r\n 4 \r\n";

using testing::ScopedEnv;
using testing::TempFolder;
using testing::write_file;

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "program");
        std::filesystem::create_directories(root / "config");
        write_file(root / "a_file", "not a folder");
    }

    TempFolder root;
    // Keeps the user's own configuration folder out of every test.
    ScopedEnv config_home{testing::kConfigHomeVariable, root / "config"};
    std::string program = root / "program";
    // A folder nobody can write to, root included: its parent is a regular file.
    std::string unwritable_program = root / "a_file/program";
    std::string config_file = root / (std::string("config/") + testing::kConfigFolderName + "/surf.ini");
};

TEST_F(SettingsFileTest, LivesInAWritableProgramFolder) {
    EXPECT_EQ(settings_save_path(program), testing::native(program + "/surf.ini"));
    EXPECT_EQ(settings_read_paths(program), std::vector<std::string>{testing::native(program + "/surf.ini")});
}

TEST_F(SettingsFileTest, MovesToTheConfigFolderWhenTheProgramFolderCannotBeWritten) {
    EXPECT_EQ(settings_save_path(unwritable_program), config_file);
    // A program folder that is not there holds no file to fall back on.
    EXPECT_EQ(settings_read_paths(unwritable_program), std::vector<std::string>{config_file});

    const std::string bytes = "some settings\r\n 99 \r\n";
    const SettingsFileSave saved = save_settings_file(unwritable_program, bytes);
    EXPECT_TRUE(saved.saved) << saved.error;
    EXPECT_EQ(saved.path, config_file);
    const SettingsFileRead read = read_settings_file(unwritable_program);
    EXPECT_EQ(read.path, config_file);
    ASSERT_TRUE(read.bytes);
    EXPECT_EQ(*read.bytes, bytes);
}

// Permission bits make a folder unwritable on POSIX systems only.
#ifndef _WIN32
// An installed program's folder, which only the administrator can write, may hold a surf.ini
// shipped with it; the user's own file in the configuration folder comes first.
TEST_F(SettingsFileTest, AnInstalledProgramReadsTheConfigFolderThenItsOwnFolder) {
    std::filesystem::create_directories(root / "usr/bin");
    write_file(root / "usr/bin/pelmorand", "program");
    const std::string share = root / "usr/share/pelmorand";
    std::filesystem::create_directories(share);
    EXPECT_EQ(settings_read_paths(share),
              (std::vector<std::string>{config_file, share + "/surf.ini"}));
}

// The first file that stands there decides: one that cannot be read is not passed over for an
// older copy, whose values a save would then write over it.
TEST_F(SettingsFileTest, AnUnreadableFileIsNotPassedOverForAnOlderCopy) {
    std::filesystem::create_directories(root / "usr/bin");
    write_file(root / "usr/bin/pelmorand", "program");
    const std::string share = root / "usr/share/pelmorand";
    std::filesystem::create_directories(share);
    write_file(share + "/surf.ini", kSomeSettings);
    std::filesystem::create_directories(root / "config/pelmorand");
    ASSERT_FALSE(testing::pipe_without_writer(config_file).empty());
    const SettingsFileRead read = read_settings_file(share);
    EXPECT_FALSE(read.bytes);
    EXPECT_TRUE(read.unreadable());
    EXPECT_EQ(read.path, config_file);
    EXPECT_NE(read.problem.find("pipe"), std::string::npos) << read.problem;
}

TEST_F(SettingsFileTest, ReadsTheProgramFolderFileWhileTheConfigFolderHasNone) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, whom permission bits do not stop from writing: a "
                        "program folder that holds a file cannot be made unwritable here";
    }
    write_file(testing::native(program + "/surf.ini"), kSomeSettings);
    ::chmod(program.c_str(), 0555);
    const SettingsFileRead read = read_settings_file(program);
    ::chmod(program.c_str(), 0755);
    EXPECT_EQ(read.path, testing::native(program + "/surf.ini"));
    EXPECT_TRUE(read.bytes);
}

#endif

TEST_F(SettingsFileTest, NothingToReadNamesTheFirstChoice) {
    const SettingsFileRead read = read_settings_file(program);
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ(read.path, testing::native(program + "/surf.ini"));
}

TEST_F(SettingsFileTest, APipeOrAFolderNamedSurfIniIsNothingToRead) {
#ifndef _WIN32  // a pipe in the file system is a POSIX means
    ASSERT_EQ(::mkfifo((program + "/surf.ini").c_str(), 0600), 0);  // no writer: a read would wait
    EXPECT_FALSE(read_settings_file(program).bytes);
    std::filesystem::remove(program + "/surf.ini");
#endif
    std::filesystem::create_directory(program + "/surf.ini");
    EXPECT_FALSE(read_settings_file(program).bytes);
}

TEST_F(SettingsFileTest, OnlyTheWholeLinesOfTheFirst64KiBAreRead) {
    const std::string lines = "first\r\nsecond\r\n";
    write_file(program + "/surf.ini", lines + std::string(70 * 1024, 'x') + "\r\n");
    const SettingsFileRead read = read_settings_file(program);
    ASSERT_TRUE(read.bytes);
    EXPECT_EQ(*read.bytes, lines);
}

TEST_F(SettingsFileTest, SavingReplacesTheWholeFile) {
    write_file(testing::native(program + "/surf.ini"), std::string(5000, 'x'));
    const SettingsFileSave saved = save_settings_file(program, kSomeSettings);
    EXPECT_TRUE(saved.saved) << saved.error;
    EXPECT_EQ(read_whole_file(testing::native(program + "/surf.ini")), kSomeSettings);
    // Only the settings file is left in the folder: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(SettingsFileTest, AFailedSaveSaysWhyAndWhere) {
    ScopedEnv no_config{testing::kConfigHomeVariable, root / "a_file/config"};
    const SettingsFileSave saved = save_settings_file(unwritable_program, kSomeSettings);
    EXPECT_FALSE(saved.saved);
    EXPECT_EQ(saved.path, root / (std::string("a_file/config/") + testing::kConfigFolderName + "/surf.ini"));
#ifdef _WIN32
    // The system's reason is in the user's language there; it must be given all the same.
    EXPECT_GT(saved.error.size(), saved.error.find(": ") + 2) << saved.error;
#else
    EXPECT_NE(saved.error.find("Not a directory"), std::string::npos) << saved.error;
#endif
}

}  // namespace
}  // namespace pelmorand

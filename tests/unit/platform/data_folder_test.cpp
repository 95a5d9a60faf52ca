// Where the program reads its own files from and where it writes the user's: beside the program
// for a build or a copied program folder, share/pelmorand and the user's configuration folder for
// an installed program, even one that root could write beside.
#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/unit/settings/temp_folder.h"

namespace pelmorand {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;
namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
protected:
    // <root>/<prefix>/bin/pelmorand with `files` in <root>/<prefix>/share/pelmorand.
    std::string install_under(const std::string& prefix, bool with_files = true) {
        const std::string bin = root / (prefix + "/bin");
        fs::create_directories(bin);
        testing::write_file(bin + "/pelmorand", "program");
        fs::create_directories(root / (prefix + "/share/pelmorand"));
        if (with_files) {
            testing::write_file(root / (prefix + "/share/pelmorand/defaultlinks.txt"), "x\r\n");
            testing::write_file(root / (prefix + "/share/pelmorand/ger.tut"), "x\r\n");
        }
        return bin;
    }

    TempFolder root;
    ScopedEnv config_home{"XDG_CONFIG_HOME", root / "config"};
    const std::string config_folder = root / "config/pelmorand";
};

TEST_F(DataFolderTest, AProgramFolderWithItsFilesBesideItKeepsEverything) {
    const std::string folder = root / "build";
    fs::create_directories(folder);
    testing::write_file(folder + "/defaultlinks.txt", "x\r\n");
    EXPECT_EQ(program_files_folder(folder), folder);
    EXPECT_FALSE(is_installed_program_folder(folder));
    EXPECT_EQ(writable_data_folder(folder), folder);
}

TEST_F(DataFolderTest, EitherShippedFileMarksTheFolderBesideTheProgram) {
    const std::string bin = install_under("usr");
    testing::write_file(bin + "/ger.tut", "x\r\n");  // a copied program folder inside a prefix
    EXPECT_EQ(program_files_folder(bin), bin);
}

TEST_F(DataFolderTest, AnInstalledProgramReadsShareAndWritesTheConfigFolder) {
    const std::string bin = install_under("usr");
    const std::string share = root / "usr/share/pelmorand";
    EXPECT_EQ(program_files_folder(bin), share);
    EXPECT_EQ(program_files_folder(bin + "/"), share);
    EXPECT_TRUE(is_installed_program_folder(share));
    // The bin and share folders are writable here (ours, or root's); settings go elsewhere.
    EXPECT_EQ(writable_data_folder(share), config_folder);
    EXPECT_TRUE(fs::is_directory(config_folder)) << "made on demand";
}

TEST_F(DataFolderTest, AnotherPrefixWorksTheSame) {
    const std::string bin = install_under("opt/pelmorand");
    EXPECT_EQ(program_files_folder(bin), root / "opt/pelmorand/share/pelmorand");
}

TEST_F(DataFolderTest, WithoutFilesAnywhereTheProgramFolderIsNamed) {
    const std::string bin = install_under("usr", false);
    EXPECT_EQ(program_files_folder(bin), bin);
}

TEST_F(DataFolderTest, AShareFolderWithoutItsInstalledProgramIsAnOrdinaryFolder) {
    const std::string folder = root / "work/share/pelmorand";
    fs::create_directories(folder);
    EXPECT_FALSE(is_installed_program_folder(folder));
    EXPECT_EQ(writable_data_folder(folder), folder);
}

TEST_F(DataFolderTest, SystemFoldersOfProgramsNeverReceiveTheUsersFiles) {
    for (const char* folder : {"/usr/bin", "/usr/bin/", "/bin", "/usr/local/bin", "/usr/games",
                               "/usr/local/bin/../bin"}) {
        EXPECT_TRUE(is_installed_program_folder(folder)) << folder;
        EXPECT_EQ(writable_data_folder(folder), config_folder) << folder;
    }
    EXPECT_FALSE(is_installed_program_folder("/usr/lib"));
}

TEST_F(DataFolderTest, WithoutConfigHomeTheConfigFolderIsInHome) {
    ScopedEnv home{"HOME", root / "home"};
    ScopedEnv relative_config{"XDG_CONFIG_HOME", "relative/config"};  // ignored: not absolute
    EXPECT_EQ(writable_data_folder("/usr/bin"), root / "home/.config/pelmorand");
}

}  // namespace
}  // namespace pelmorand

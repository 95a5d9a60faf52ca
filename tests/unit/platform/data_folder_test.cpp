// Where the program reads its own files from and where it writes the user's: beside the program
// for a build or a copied program folder, share/pelmorand and the user's configuration folder for
// an installed program, even one that root could write beside.
#include "platform/data_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/user_folders.h"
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

TEST_F(DataFolderTest, AnInstallersMarkBesideTheProgramSendsTheUsersFilesElsewhere) {
    // A folder the user may write, with the program's files, as the Windows installer leaves it.
    const std::string folder = root / "Programs/Pelmorand";
    fs::create_directories(folder);
    testing::write_file(folder + "/defaultlinks.txt", "x\r\n");
    testing::write_file(folder + "/" + kInstalledMarkerName, "installed\r\n");
    EXPECT_EQ(program_files_folder(folder), folder);
    EXPECT_TRUE(is_installed_program_folder(folder));
    EXPECT_TRUE(is_installed_program_folder(folder + "/"));
    EXPECT_EQ(writable_data_folder(folder), config_folder);
    // A folder of that name is not the mark.
    const std::string other = root / "copied";
    fs::create_directories(other + "/" + kInstalledMarkerName);
    EXPECT_FALSE(is_installed_program_folder(other));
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

mode_t mode_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// An unprivileged user's id for folders that must belong to someone else: nobody's.
constexpr uid_t kSomeoneElse = 65534;

// A folder at `path` that belongs to another user: given away when the tests run as root, else
// a link to the root folder, which root owns.
void make_someone_elses_folder(const std::string& path) {
    if (::geteuid() == 0) {
        std::filesystem::create_directories(path);
        ASSERT_EQ(::chown(path.c_str(), kSomeoneElse, kSomeoneElse), 0);
    } else {
        std::filesystem::create_directory_symlink("/", path);
    }
}

struct ProgramFolderCase {
    const char* name;
    mode_t mode;
};

class ProgramFolderOthersCanWrite : public DataFolderTest,
                                    public ::testing::WithParamInterface<ProgramFolderCase> {};

// Another user could put a surf.ini there for the program to read (where to click, which links to
// open), or a file in the way of every save.
TEST_P(ProgramFolderOthersCanWrite, NeverHoldsTheUsersFiles) {
    const std::string folder = root / "shared";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), GetParam().mode), 0);
    EXPECT_EQ(writable_data_folder(folder), config_folder);
    EXPECT_FALSE(program_folder_is_trusted(folder));
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgramFolderOthersCanWrite,
                         ::testing::Values(ProgramFolderCase{"WorldWritable", 0777},
                                           ProgramFolderCase{"StickyLikeTmp", 01777},
                                           ProgramFolderCase{"GroupWritable", 0775}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataFolderTest, AProgramFolderOfAnotherUserNeverHoldsTheUsersFiles) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a folder that belongs to another user and that "
                        "this user could still write";
    }
    const std::string folder = root / "theirs";
    make_someone_elses_folder(folder);
    EXPECT_EQ(writable_data_folder(folder), config_folder);
}

TEST_F(DataFolderTest, AnInstalledProgramsFolderIsTrustedForReading) {
    const std::string bin = install_under("usr");
    EXPECT_TRUE(program_folder_is_trusted(root / "usr/share/pelmorand"));
    EXPECT_TRUE(program_folder_is_trusted("/usr/bin"));
}

TEST_F(DataFolderTest, ANewConfigFolderAndItsMissingParentsAreTheUsersAlone) {
    ScopedEnv fresh{"XDG_CONFIG_HOME", root / "fresh/config"};
    EXPECT_EQ(writable_data_folder("/usr/bin"), root / "fresh/config/pelmorand");
    EXPECT_EQ(mode_of(root / "fresh/config/pelmorand"), 0700u);
    EXPECT_EQ(mode_of(root / "fresh/config"), 0700u);
    EXPECT_EQ(mode_of(root / "fresh"), 0700u);
}

TEST_F(DataFolderTest, AnExistingConfigFolderOthersMayReadIsUsedAsItIs) {
    std::filesystem::create_directories(config_folder);
    ASSERT_EQ(::chmod(config_folder.c_str(), 0755), 0);
    EXPECT_EQ(writable_data_folder("/usr/bin"), config_folder);
    EXPECT_EQ(mode_of(config_folder), 0755u);
}

struct RefusedConfigCase {
    const char* name;
    void (*make)(const std::string& config_folder);
    const char* problem;  // part of the reason given
};

class RefusedConfigFolder : public DataFolderTest,
                            public ::testing::WithParamInterface<RefusedConfigCase> {};

TEST_P(RefusedConfigFolder, HoldsNoFilesAndSaysWhy) {
    std::filesystem::create_directories(root / "config");
    GetParam().make(config_folder);
    EXPECT_EQ(writable_data_folder("/usr/bin"), "");
    const UserFilesFolder folder = user_files_folder("/usr/bin");
    EXPECT_EQ(folder.path, config_folder);
    EXPECT_NE(folder.problem.find(GetParam().problem), std::string::npos) << folder.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RefusedConfigFolder,
    ::testing::Values(
        RefusedConfigCase{"WorldWritable",
                          [](const std::string& folder) {
                              std::filesystem::create_directory(folder);
                              ::chmod(folder.c_str(), 0777);
                          },
                          "can be written by other users"},
        RefusedConfigCase{"AnotherUsers", make_someone_elses_folder, "belongs to another user"},
        RefusedConfigCase{"AFile",
                          [](const std::string& folder) { testing::write_file(folder, "x"); },
                          "not a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without HOME (and XDG_CONFIG_HOME) the home folder is the password database's, never a shared
// folder such as /tmp that another user may have prepared. Run in a child process, as an
// unprivileged user when the tests run as root, so that no real home receives a folder.
TEST(DataFolderWithoutHome, TheHomeComesFromThePasswordDatabase) {
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(result[0]);
        if (::geteuid() == 0 && (::setgid(kSomeoneElse) != 0 || ::setuid(kSomeoneElse) != 0)) {
            ::_exit(2);
        }
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        const passwd* entry = ::getpwuid(::geteuid());
        const std::string home = entry != nullptr ? entry->pw_dir : "";
        const std::string folder = writable_data_folder("/usr/bin");
        const std::optional<std::string> found_home = home_folder();
        // Where the database's home cannot hold a folder (nobody's /nonexistent), there is none.
        const bool right =
            found_home == home && (folder == home + "/.config/pelmorand" ||
                                   (folder.empty() && !std::filesystem::exists(home)));
        const std::string report = right ? ""
                                         : "home " + found_home.value_or("<none>") + ", folder " +
                                               folder + ", database " + home;
        (void)!::write(result[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(result[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not run";
    EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace pelmorand

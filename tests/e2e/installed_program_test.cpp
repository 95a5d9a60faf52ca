// The Debian package, installed into a throwaway root: its program starts on the test display
// with nothing set up by hand, finds the shipped default list in <root>/usr/share/pelmorand,
// and keeps its settings in the user's configuration folder, never beside itself, although the
// test may write to that bin folder.
//   PELMORAND_PACKAGE  the .deb to install (scripts/package.sh prints it)
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/program_fixture.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"
#include "ui/settings_table.h"
#include "ui/window_layout.h"

extern char** environ;

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Runs a program found on PATH with `arguments`, without a shell; true when it exits 0.
bool run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class InstalledProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const char* package = std::getenv("PELMORAND_PACKAGE");
        ASSERT_TRUE(package != nullptr && fs::is_regular_file(package))
            << "set PELMORAND_PACKAGE to the .deb that scripts/package.sh built";
        std::string pattern = (fs::temp_directory_path() / "pelmorand-root-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ASSERT_TRUE(run({"dpkg-deb", "-x", package, root_})) << "cannot unpack " << package;
        installed_ = std::make_unique<ProgramUnderTest>(root_ + "/usr/bin/pelmorand");
    }

    void TearDown() override {
        program_.reset();  // ends the installed program before its files go
        installed_.reset();
        if (!root_.empty() && std::getenv("PELMORAND_E2E_KEEP") == nullptr) {
            std::error_code ignored;
            fs::remove_all(root_, ignored);
        }
    }

    // The installed program in place of the fixture's copy of the built one.
    void start_installed_and_wait_for_window() {
        program_ = std::move(installed_);
        start_and_wait_for_window();
    }

    std::string root_;
    std::unique_ptr<ProgramUnderTest> installed_;
};

TEST_F(InstalledProgramTest, LaysOutTheFilesOfADesktopProgram) {
    for (const char* file : {
             "usr/bin/pelmorand",
             "usr/share/pelmorand/defaultlinks.txt",
             "usr/share/pelmorand/ger.tut",
             "usr/share/applications/org.pelmorand.Pelmorand.desktop",
             "usr/share/metainfo/org.pelmorand.Pelmorand.metainfo.xml",
             "usr/share/icons/hicolor/16x16/apps/org.pelmorand.Pelmorand.png",
             "usr/share/icons/hicolor/256x256/apps/org.pelmorand.Pelmorand.png",
             "usr/share/icons/hicolor/scalable/apps/org.pelmorand.Pelmorand.svg",
             "usr/share/man/man1/pelmorand.1.gz",
             "usr/share/doc/pelmorand/copyright",
             "usr/share/doc/pelmorand/changelog.gz",
         }) {
        EXPECT_TRUE(fs::is_regular_file(root_ + "/" + file)) << file;
    }
    const std::string entry =
        read_all(root_ + "/usr/share/applications/org.pelmorand.Pelmorand.desktop");
    EXPECT_NE(entry.find("\nExec=pelmorand\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=org.pelmorand.Pelmorand\n"), std::string::npos) << entry;
    // Starting at login is the user's choice: the package puts nothing into autostart.
    EXPECT_FALSE(fs::exists(root_ + "/etc/xdg/autostart"));
}

TEST_F(InstalledProgramTest, AFreshInstallStartsLoadsTheDefaultListAndSavesInTheConfigFolder) {
    start_installed_and_wait_for_window();
    click_control(layout::Role::DefaultListOption);
    // A link a second instead of the fresh install's 30 seconds: the user types 1 into the box.
    click_control(layout::Role::LinkInterval);
    for (const unsigned long key : {XK_End, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_1}) {
        user_->press_key(key);
        user_->release_key(key);
    }
    click_run();
    ASSERT_TRUE(wait_until([&] { return main_window().minimised(); }, 10s)) << "no run started";
    // The run opens links of the list the package installed: it was found and loaded.
    const std::string shipped = root_ + "/usr/share/pelmorand/defaultlinks.txt";
    std::set<std::string> listed;
    for (const std::string& line : lines_of(read_all(shipped))) {
        if (!line.empty()) {
            listed.insert(line);
        }
    }
    ASSERT_FALSE(listed.empty());
    ASSERT_TRUE(wait_until([&] { return !program_->opened_urls().empty(); }, 20s))
        << "no link opened";
    for (const std::string& url : program_->opened_urls()) {
        EXPECT_EQ(listed.count(url), 1U) << "opened what the shipped list does not hold: " << url;
    }

    // RUN saved the settings into the user's configuration folder, naming the shipped list.
    const fs::path saved = program_->config_folder() + "/pelmorand/surf.ini";
    ASSERT_TRUE(fs::is_regular_file(saved)) << "RUN saved no surf.ini in " << saved;
    const std::vector<std::string> lines = lines_of(read_all(saved));
    const size_t list_path = setting_row("list path");
    const size_t list_source = setting_row("list source");
    ASSERT_GT(lines.size(), std::max(list_path, list_source));
    EXPECT_EQ(lines[list_path], shipped);
    EXPECT_EQ(lines[list_source], " 3 ");  // defaultlinks.TXT
    EXPECT_FALSE(fs::exists(root_ + "/usr/bin/surf.ini")) << "surf.ini beside the program";
    EXPECT_FALSE(fs::exists(root_ + "/usr/share/pelmorand/surf.ini"));
}

TEST_F(InstalledProgramTest, TheInstalledProgramAnswersVersionWithoutADisplay) {
    ProgramUnderTest::Launch launch;
    launch.display = "";
    launch.arguments = {"--version"};
    installed_->start(launch);
    ASSERT_TRUE(wait_until([&] { return !installed_->running(); }, 10s));
    EXPECT_TRUE(WIFEXITED(installed_->exit_status()) &&
                WEXITSTATUS(installed_->exit_status()) == 0);
    EXPECT_EQ(installed_->output(), std::string("pelmorand ") + pelmorand::kVersion + "\n");
}

}  // namespace
}  // namespace pelmorand::e2e

// What the start at login runs: the program's own file, told by the file that runs (never by a
// name that may since lead to another one), and an AppImage only when this process runs from it.
#include "platform/login_start_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/unit/settings/temp_folder.h"

extern char** environ;

namespace pelmorand {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

TEST(LoginStartProgram, AnAppImageCountsOnlyWhenTheProcessRunsFromIt) {
    TempFolder root;
    const std::string mount = root / "mount";  // where the image is mounted: APPDIR
    fs::create_directories(mount + "/usr/bin");
    const std::string inside = mount + "/usr/bin/pelmorand";
    const std::string image = root / "Pelmorand.AppImage";
    testing::write_file(image, "image");
    const std::string elsewhere = "/usr/lib/pelmorand/pelmorand";
    struct Case {
        const char* name;
        const char* appimage;
        const char* appdir;
        std::string running_from;
        std::string runs;
    };
    const Case cases[] = {
        {"no AppImage", nullptr, nullptr, elsewhere, elsewhere},
        {"run from the image's mount", image.c_str(), mount.c_str(), inside, image},
        {"a terminal's APPIMAGE passed on", "/usr/bin/xterm", nullptr, elsewhere, elsewhere},
        {"a terminal's APPIMAGE and APPDIR passed on", image.c_str(), mount.c_str(), elsewhere,
         elsewhere},
        {"an APPIMAGE that is a folder", mount.c_str(), mount.c_str(), inside, inside},
        {"an APPIMAGE that is gone", "/nonexistent.AppImage", mount.c_str(), inside, inside},
        {"a relative APPIMAGE", "Pelmorand.AppImage", mount.c_str(), inside, inside},
        {"a mount's name as a prefix only", image.c_str(), mount.c_str(),
         mount + "-other/pelmorand", mount + "-other/pelmorand"},
        {"a program that cannot be told", image.c_str(), mount.c_str(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(login_start_program(c.appimage, c.appdir, c.running_from), c.runs);
    }
}

TEST(LoginStartProgram, TheRunningFileIsTheOneThatRuns) {
    EXPECT_EQ(running_program_file(), fs::read_symlink("/proc/self/exe").string());

    // A program whose file is replaced (an upgrade) or removed while it runs.
    TempFolder root;
    const std::string program = root / "sleeper";
    struct Case {
        const char* name;
        bool replace;  // else removed
    };
    for (const Case c : {Case{"replaced", true}, Case{"removed", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove(program);
        fs::copy_file("/bin/sleep", program);
        ::chmod(program.c_str(), 0755);
        pid_t pid = -1;
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        const std::string link = "/proc/" + std::to_string(pid) + "/exe";
        EXPECT_EQ(running_program_file(link), program);
        if (c.replace) {
            testing::write_file(program + ".new", "#!/bin/sh\n");
            fs::rename(program + ".new", program);
        } else {
            fs::remove(program);
        }
        EXPECT_EQ(running_program_file(link), "");
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace
}  // namespace pelmorand

// Start at login on freedesktop.org desktops: the autostart entry is written with an Exec line
// that runs the program from any path, removed again, and read back as the truth.
#include "platform/xdg_autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/unit/settings/temp_folder.h"

namespace pelmorand {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;
namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class XdgAutostartTest : public ::testing::Test {
protected:
    std::string entry() const { return root / "config/autostart/org.pelmorand.Pelmorand.desktop"; }

    TempFolder root;
    ScopedEnv config_home{"XDG_CONFIG_HOME", root / "config"};
};

TEST_F(XdgAutostartTest, NoEntryMeansNoStartAtLogin) {
    EXPECT_FALSE(XdgAutostart("/usr/bin/pelmorand").enabled());
}

TEST_F(XdgAutostartTest, SwitchingOnWritesTheEntryInAPrivateFolderAndOffRemovesIt) {
    XdgAutostart autostart("/opt/pelmorand/pelmorand");
    std::string error;
    ASSERT_TRUE(autostart.set_enabled(true, error)) << error;
    EXPECT_TRUE(autostart.enabled());
    const std::string text = read_text(entry());
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
    EXPECT_NE(text.find("\nExec=\"/opt/pelmorand/pelmorand\"\n"), std::string::npos) << text;
    struct stat folder {};
    ASSERT_EQ(::stat((root / "config/autostart").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 077, 0u);

    ASSERT_TRUE(autostart.set_enabled(false, error)) << error;
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(autostart.enabled());
    // Switching off what is already off is no failure.
    EXPECT_TRUE(autostart.set_enabled(false, error)) << error;
}

TEST_F(XdgAutostartTest, TheEntryOnDiskIsTheTruth) {
    // The program as a file on PATH, so that a hand-written bare name finds it.
    const std::string program = root / "bin/pelmorand";
    fs::create_directories(root / "bin");
    testing::write_file(program, "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    ScopedEnv path{"PATH", root / "bin"};
    struct Case {
        const char* name;
        std::string text;
        bool starts;
    };
    const Case cases[] = {
        {"written by hand", "[Desktop Entry]\nType=Application\nExec=pelmorand\n", true},
        {"written by hand, with an option", "[Desktop Entry]\nExec=pelmorand --run\n", true},
        {"as written for it", XdgAutostart::entry_text(program), true},
        {"hidden", "[Desktop Entry]\nExec=pelmorand\nHidden=true\n", false},
        {"switched off in GNOME",
         "[Desktop Entry]\nExec=pelmorand\nX-GNOME-Autostart-enabled=false\n", false},
        {"switch in another group",
         "[Desktop Entry]\nExec=pelmorand\n[Desktop Action x]\nHidden=true\n", true},
        {"another program", "[Desktop Entry]\nExec=\"/usr/bin/xterm\"\n", false},
        {"another program of the same name elsewhere", "[Desktop Entry]\nExec=/opt/pelmorand\n",
         false},
        {"an empty program", "[Desktop Entry]\nExec=\"\"\n", false},
        {"no program", "[Desktop Entry]\nExec=\n", false},
        {"empty", "", false},
    };
    fs::create_directories(root / "config/autostart");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(entry(), c.text);
        EXPECT_EQ(XdgAutostart(program).enabled(), c.starts);
    }
    fs::remove(entry());
    fs::create_directory(entry());
    EXPECT_FALSE(XdgAutostart("/usr/bin/pelmorand").enabled()) << "a folder by the entry's name";
    std::string error;
    EXPECT_FALSE(XdgAutostart("/usr/bin/pelmorand").set_enabled(false, error));
    EXPECT_TRUE(fs::is_directory(entry()));
}

TEST_F(XdgAutostartTest, AnAutostartFolderOthersCanWriteIsRefused) {
    fs::create_directories(root / "config/autostart");
    ::chmod((root / "config/autostart").c_str(), 0777);
    std::string error;
    EXPECT_FALSE(XdgAutostart("/usr/bin/pelmorand").set_enabled(true, error));
    EXPECT_NE(error.find("other users"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(XdgAutostartTest, TheEntryIsTheUsersAloneWhateverTheUmask) {
    const mode_t umask_before = ::umask(0);
    std::string error;
    const bool written = XdgAutostart("/usr/bin/pelmorand").set_enabled(true, error);
    struct stat made {};
    const int made_read = ::stat(entry().c_str(), &made);
    // An entry that others could write already, from before.
    ::chmod(entry().c_str(), 0666);
    const bool rewritten = XdgAutostart("/opt/pelmorand").set_enabled(true, error);
    struct stat replaced {};
    const int replaced_read = ::stat(entry().c_str(), &replaced);
    ::umask(umask_before);
    ASSERT_TRUE(written && rewritten) << error;
    ASSERT_EQ(made_read, 0);
    ASSERT_EQ(replaced_read, 0);
    EXPECT_EQ(made.st_mode & 0777, 0600U);
    EXPECT_EQ(replaced.st_mode & 0777, 0600U);
}

// A program that cannot be started from an entry is refused with the reason, and an entry made
// for it before does not count: the Preferences say why instead of showing the box ticked.
TEST_F(XdgAutostartTest, AProgramTheDesktopCannotStartIsRefused) {
    struct Case {
        const char* name;
        std::string program;
        const char* reason;
    };
    const Case cases[] = {
        {"a path that cannot be told", "", "cannot be told"},
        {"not a full path", "pelmorand", "cannot be told"},
        {"a folder name that is not UTF-8", "/opt/\xff\xfe/pelmorand", "UTF-8"},
        {"a backslash, which systemd reads otherwise", "/opt/back\\slash/pelmorand", "systemd"},
    };
    fs::create_directories(root / "config/autostart");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(entry());
        XdgAutostart autostart(c.program);
        EXPECT_NE(autostart.problem().find(c.reason), std::string::npos) << autostart.problem();
        std::string error;
        EXPECT_FALSE(autostart.set_enabled(true, error));
        EXPECT_EQ(error, autostart.problem());
        EXPECT_FALSE(fs::exists(entry()));
        testing::write_file(entry(), XdgAutostart::entry_text(c.program));
        EXPECT_FALSE(autostart.enabled()) << "an entry the desktop cannot run shows ticked";
        EXPECT_TRUE(autostart.set_enabled(false, error)) << error;
        EXPECT_FALSE(fs::exists(entry()));
    }
    EXPECT_EQ(XdgAutostart("/usr/bin/pelmorand").problem(), "");
}

TEST(DesktopEntryExec, QuotesAndEscapesAsDesktopEntriesAsk) {
    EXPECT_EQ(desktop_entry_exec("/usr/bin/pelmorand"), "\"/usr/bin/pelmorand\"");
    EXPECT_EQ(desktop_entry_exec("/a b/p"), "\"/a b/p\"");
    // GLib's launcher would refuse a doubled '%' in the program's own path: a shell runs it.
    EXPECT_EQ(desktop_entry_exec("/100%/p"),
              "\"/bin/sh\" -c \"exec \\\\\"\\\\$0\\\\\"\" \"/100%%/p\"");
    EXPECT_EQ(desktop_entry_exec("/a\"b/p"), "\"/a\\\\\"b/p\"");
    EXPECT_EQ(desktop_entry_exec("/a$b/p"), "\"/a\\\\$b/p\"");
    EXPECT_EQ(desktop_entry_exec("/a\\b/p"), "\"/a\\\\\\\\b/p\"");
    EXPECT_EQ(desktop_entry_exec("/a\nb/p"), "\"/a\\nb/p\"");
}

// The written entry, launched by GLib's launcher (what GNOME's session starts autostart entries
// with), runs the program at an awkward path: the program records the path it was started as.
TEST_F(XdgAutostartTest, TheLauncherRunsTheProgramFromAnAwkwardPath) {
    if (std::system("command -v gio >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    }
    const std::string record = root / "started-as";
    ScopedEnv record_to{"PELMORAND_TEST_RECORD", record};
    const char* awkward[] = {"my programs/pelmorand", "100% sure/pelmorand",
                             "quote\"d $HOME `x`/pelmorand", "ünï cødé/pelmorand"};
    for (const char* relative : awkward) {
        SCOPED_TRACE(relative);
        const std::string program = root / relative;
        fs::create_directories(fs::path(program).parent_path());
        testing::write_file(program,
                            "#!/bin/sh\nprintf '%s' \"$0\" > \"$PELMORAND_TEST_RECORD\"\n");
        ::chmod(program.c_str(), 0755);
        fs::remove(record);

        std::string error;
        ASSERT_TRUE(XdgAutostart(program).set_enabled(true, error)) << error;
        EXPECT_TRUE(XdgAutostart(program).enabled());
        const std::string launch = "gio launch '" + entry() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(launch.c_str()), 0) << launch;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (read_text(record) != program && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(read_text(record), program);
    }
}

}  // namespace
}  // namespace pelmorand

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
    struct Case {
        const char* name;
        const char* text;
        bool starts;
    };
    const Case cases[] = {
        {"written by hand", "[Desktop Entry]\nType=Application\nExec=pelmorand\n", true},
        {"hidden", "[Desktop Entry]\nExec=pelmorand\nHidden=true\n", false},
        {"switched off in GNOME",
         "[Desktop Entry]\nExec=pelmorand\nX-GNOME-Autostart-enabled=false\n", false},
        {"switch in another group",
         "[Desktop Entry]\nExec=pelmorand\n[Desktop Action x]\nHidden=true\n", true},
        {"empty", "", true},
    };
    fs::create_directories(root / "config/autostart");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(entry(), c.text);
        EXPECT_EQ(XdgAutostart("/usr/bin/pelmorand").enabled(), c.starts);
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
                             "quote\"d $HOME `x` back\\slash/pelmorand", "ünï cødé/pelmorand"};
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

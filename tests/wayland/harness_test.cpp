// The harness on its own, before any program runs on it: the private GNOME session comes up and
// leaves nothing behind, and the robot answers the real portal dialog, reads the pointer back
// from the compositor, reads Mutter's idle time, sees windows on the picture, hears sounds and
// its clicks reach a Wayland window.
#include <canberra.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/wayland/support/gnome_robot.h"
#include "tests/wayland/support/portal_client.h"
#include "tests/wayland/support/portal_dialog.h"
#include "tests/wayland/support/sound_watch.h"
#include "tests/wayland/support/target_window.h"

namespace pelmorand::wayland_e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class HarnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(in_gnome_session())
            << "run inside the headless GNOME session: scripts/with-gnome-session.sh ctest -L wayland";
        robot_ = std::make_unique<GnomeRobot>();
    }
    std::unique_ptr<GnomeRobot> robot_;
};

// The pids of live processes whose environment holds XDG_RUNTIME_DIR=`dir`.
std::vector<int> processes_of_runtime(const std::string& dir) {
    std::vector<int> pids;
    const std::string wanted = "XDG_RUNTIME_DIR=" + dir;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environ, variable, '\0');) {
            if (variable == wanted) {
                pids.push_back(std::stoi(name));
                break;
            }
        }
    }
    return pids;
}

TEST(GnomeSessionScript, EndsEveryProcessOfItsSessionIncludingThePortalsTheBusStarted) {
    // A session of its own inside this one: its command wakes the portal (the bus starts
    // xdg-desktop-portal and its GNOME backend, which re-parent away from the script), reports
    // its runtime folder and how many processes carry it, and leaves them all running.
    const std::string command =
        "bash " + gnome_session_script() +
        " sh -c 'gdbus call --session -d org.freedesktop.portal.Desktop"
        " -o /org/freedesktop/portal/desktop -m org.freedesktop.DBus.Properties.Get"
        " org.freedesktop.portal.RemoteDesktop version >/dev/null &&"
        " echo \"$XDG_RUNTIME_DIR\" && grep -lzx \"XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\""
        " /proc/[0-9]*/environ 2>/dev/null | wc -l' 2>/dev/null";
    FILE* session = popen(command.c_str(), "r");
    ASSERT_NE(session, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, session) != nullptr) {
        output += buffer;
    }
    const int status = pclose(session);
    ASSERT_EQ(status, 0) << output;
    // The bus's services may print lines of their own; the command's two follow each other.
    std::istringstream lines(output);
    std::string runtime;
    int running = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("/")) {
            runtime = line;
            lines >> running;
            break;
        }
    }
    ASSERT_NE(runtime, "") << output;
    EXPECT_GE(running, 6) << "pipewire, pipewire-pulse, wireplumber, mutter, the portal and its "
                             "GNOME backend, besides the command: " << output;
    EXPECT_EQ(processes_of_runtime(runtime), std::vector<int>{}) << "left running";
    EXPECT_FALSE(fs::exists(runtime)) << "the runtime folder stayed";
}

TEST_F(HarnessTest, ReadsTheRobotsOwnMovesBackFromTheCompositor) {
    for (const Point p : {Point{100, 120}, Point{640, 512}, Point{1279, 1023}, Point{0, 0}}) {
        robot_->move_to(p);
        EXPECT_TRUE(wait_until([&] { return robot_->pointer() == p; }, 5s))
            << "moved to " << p << ", read back " << robot_->pointer().value_or(Point{-1, -1});
    }
}

TEST_F(HarnessTest, TwoRemoteSessionsShareOnePointer) {
    GnomeRobot user;
    user.move_to({300, 400});
    EXPECT_TRUE(wait_until([&] { return robot_->pointer() == Point{300, 400}; }, 5s));
    user.move_by(7, -5);
    EXPECT_TRUE(wait_until([&] { return robot_->pointer() == Point{307, 395}; }, 5s))
        << robot_->pointer().value_or(Point{-1, -1});
}

TEST_F(HarnessTest, MutterCountsIdleTimeFromTheLastInput) {
    robot_->move_to({200, 200});
    const auto just_after = session_idle_ms();
    ASSERT_TRUE(just_after.has_value()) << "Mutter's IdleMonitor does not answer";
    EXPECT_LT(*just_after, 200U);
    EXPECT_TRUE(wait_until([] { return session_idle_ms().value_or(0) >= 1000; }, 10s))
        << "the idle time did not grow";
    robot_->move_by(1, 1);
    EXPECT_LT(session_idle_ms().value_or(99999), 200U) << "a move did not reset the idle time";
}

TEST_F(HarnessTest, AcceptsThePortalDialogAndThePortalSessionMovesThePointer) {
    PortalRemoteDesktopClient client;
    client.begin();
    ASSERT_TRUE(accept_portal_dialog(*robot_));
    ASSERT_TRUE(wait_until([&] { return client.outcome().has_value(); }, 20s));
    const auto& outcome = *client.outcome();
    ASSERT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.response, 0U) << "not granted";
    EXPECT_EQ(outcome.devices & 2U, 2U) << "no pointer granted";
    ASSERT_TRUE(outcome.stream_node.has_value()) << "no stream granted";
    ASSERT_TRUE(client.move_pointer(321, 234));
    EXPECT_TRUE(wait_until([&] { return robot_->pointer() == Point{321, 234}; }, 5s))
        << robot_->pointer().value_or(Point{-1, -1});
}

TEST_F(HarnessTest, RefusesThePortalDialog) {
    PortalRemoteDesktopClient client;
    client.begin();
    ASSERT_TRUE(refuse_portal_dialog(*robot_));
    ASSERT_TRUE(wait_until([&] { return client.outcome().has_value(); }, 20s));
    EXPECT_EQ(client.outcome()->failure, "");
    EXPECT_EQ(client.outcome()->response, 1U) << "not cancelled";
}

TEST_F(HarnessTest, SeesAWindowComeAndGoAndItsClicks) {
    robot_->move_to({10, 10});
    // An earlier case's window may still be on its way out.
    const std::optional<Frame> settled = robot_->settled_frame(10s);
    ASSERT_TRUE(settled.has_value()) << "the desktop does not settle";
    const Frame desktop = *settled;
    const long green_before = desktop.count_like(kTargetGreen, 8);
    {
        WaylandTargetWindow target;
        // Mutter 43 at times stops sending pictures on a stream in the middle of a window's
        // opening animation (seen on this machine under load); a new stream shows the monitor
        // as it is.
        const auto covered = [](const GnomeRobot& r) {
            return r.frame().count_like(kTargetGreen, 8) > 1200L * 1000;
        };
        if (!wait_until([&] { return covered(*robot_); }, 10s)) {
            GnomeRobot fresh;
            if (!wait_until([&] { return covered(fresh); }, 20s)) {
                fresh.frame().save_ppm("/tmp/pelmorand-wayland-harness-window.ppm");
                FAIL() << "the full-screen window does not show (picture in "
                          "/tmp/pelmorand-wayland-harness-window.ppm)";
            }
        }
        robot_->click_at({500, 600});
        ASSERT_TRUE(wait_until([&] { return target.events().size() >= 2; }, 10s));
        using Event = WaylandTargetWindow::ButtonEvent;
        EXPECT_EQ(target.events(), (std::vector<Event>{{true, {500, 600}}, {false, {500, 600}}}));
    }
    // The same stall may hold the closed window's picture: a new stream judges it.
    GnomeRobot fresh;
    if (!wait_until([&] { return fresh.frame().count_like(kTargetGreen, 8) == green_before; },
                    30s)) {
        fresh.frame().save_ppm("/tmp/pelmorand-wayland-harness-window.ppm");
        ADD_FAILURE() << "the window's picture stayed after it closed (picture in "
                         "/tmp/pelmorand-wayland-harness-window.ppm)";
    }
    EXPECT_TRUE(wait_until([&] { return fresh.frame().count_changed(desktop, 12) < 100; }, 30s));
}

TEST_F(HarnessTest, HearsTheDesktopsBell) {
    SoundWatch sounds;
    ca_context* context = nullptr;
    ASSERT_EQ(ca_context_create(&context), CA_SUCCESS);
    const int played = ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell", nullptr);
    EXPECT_EQ(played, CA_SUCCESS) << ca_strerror(played);
    EXPECT_TRUE(wait_until([&] { return sounds.count() >= 1; }, 10s)) << "no stream appeared";
    ca_context_destroy(context);
    for (const std::string& s : sounds.streams()) {
        std::cout << "heard " << s << "\n";
    }
}

}  // namespace
}  // namespace pelmorand::wayland_e2e

// The session kept awake through the desktop portal on the headless GNOME session: a bus monitor
// records the program's calls to the portal's Inhibit and to the Close of the request it
// returned; the run is granted and stopped as a user does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/wayland/support/program_on_gnome.h"

extern char** environ;

namespace pelmorand::wayland_e2e {
namespace {

using namespace std::chrono_literals;

// dbus-monitor on the session bus, for the portal's Inhibit and Request.Close calls only; ended
// with the test by its process id.
class PortalCallMonitor {
public:
    explicit PortalCallMonitor(const std::string& log) : log_(log) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<std::string> args{
            "dbus-monitor", "--session", "--monitor",
            "type='method_call',interface='org.freedesktop.portal.Inhibit'",
            "type='method_call',interface='org.freedesktop.portal.Request',member='Close'"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "dbus-monitor", &files, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&files);
    }
    ~PortalCallMonitor() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    std::string text() const {
        std::ifstream in(log_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The program's request paths closed so far, and whether it called Inhibit.
    bool inhibit_called() const { return text().find("member=Inhibit") != std::string::npos; }
    bool request_closed() const {
        static const std::regex closed(
            "path=/org/freedesktop/portal/desktop/request/[^/;]+/pelmorand_awake[0-9]+; "
            "interface=org.freedesktop.portal.Request; member=Close");
        return std::regex_search(text(), closed);
    }

private:
    std::string log_;
    pid_t pid_ = -1;
};

TEST_F(ProgramOnGnomeTest, TheSessionIsKeptAwakeThroughThePortalDuringARunAndLetGoAfter) {
    PortalCallMonitor monitor(program_->folder() + "/portal-calls.log");
    ASSERT_TRUE(monitor.started()) << "dbus-monitor is needed (package dbus-bin)";
    given_settings({.autorun_seconds = "3"});
    start_and_wait_for_window();
    EXPECT_FALSE(monitor.inhibit_called()) << "inhibited before any run";
    ASSERT_TRUE(grant_the_run(60s)) << program_->output();
    ASSERT_TRUE(main_window_goes_away()) << "no run after the grant";
    EXPECT_TRUE(wait_until([&] { return monitor.inhibit_called(); }, 10s))
        << "no Inhibit during the run:\n" << monitor.text();
    EXPECT_FALSE(monitor.request_closed()) << "let go during the run:\n" << monitor.text();
    ASSERT_TRUE(move_the_mouse_until_the_run_stops()) << "the run did not stop";
    EXPECT_TRUE(wait_until([&] { return monitor.request_closed(); }, 10s))
        << "the inhibition was not given back after the run:\n" << monitor.text();
}

}  // namespace
}  // namespace pelmorand::wayland_e2e

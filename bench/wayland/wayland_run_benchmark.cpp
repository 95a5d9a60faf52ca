// Whole-process cost of a run on the headless GNOME session (scripts/with-gnome-session.sh),
// beside the least a program can do for the same effect through the same portal
// (bare_portal_loop), one after the other in the same session:
//   run        the program in a run with the mouse mover on, started by the autorun
//   bare loop  bare_portal_loop moving the pointer every 50 ms and reading it back
// The robot of the GNOME end-to-end tests answers each portal dialog, then leaves (its own
// screen stream would cost the compositor as much as the measured one), so during each phase
// only the measured program and the compositor work. For each phase: the process's CPU share of
// one core and Mutter's (their threads' time on a CPU from /proc/PID/task/*/schedstat, in
// nanoseconds, over the phase), the process's peak
// resident memory over the phase (VmHWM, reset through /proc/PID/clear_refs when the phase
// starts) and its resident memory at the end, split as /proc/PID/smaps_rollup does, and any GPU
// library mapped into it. Run by bench/wayland_benchmark.sh; PELMORAND_BENCH_SECONDS sets the
// phases' length (default 30).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/settings_given.h"
#include "tests/wayland/support/gnome_robot.h"
#include "tests/wayland/support/portal_dialog.h"

namespace pelmorand::wayland_e2e {
namespace {

using namespace std::chrono_literals;

constexpr Point kRestingPlace{40, 40};

int phase_seconds() {
    const char* text = std::getenv("PELMORAND_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 30;
    return seconds > 0 ? seconds : 30;
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void pause_for(std::chrono::milliseconds time) {
    wait_until([] { return false; }, time, 100ms);
}

// A process's time on a CPU so far, in nanoseconds: the sum over its threads of the first field
// of /proc/PID/task/TID/schedstat. Clock ticks (utime + stime in /proc/PID/stat, 10 ms each)
// would read a share of half a percent over 20 s in steps of a tenth of it. -1 when it is gone.
long long cpu_ns(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    std::filesystem::directory_iterator thread(tasks, error);
    if (error) {
        return -1;
    }
    long long sum = 0;
    for (const auto& entry : thread) {
        std::ifstream in(entry.path() / "schedstat");
        long long on_cpu = 0;
        if (in >> on_cpu) {
            sum += on_cpu;
        }
    }
    return sum;
}

// A "Name: value kB" line of /proc/PID/status or smaps_rollup, in MiB (summed over every line
// whose name starts with `name`).
double kib_lines_mib(const std::string& file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    double kib = 0;
    while (std::getline(in, line)) {
        if (line.starts_with(name)) {
            kib += std::atof(line.substr(line.find(':') + 1).c_str());
        }
    }
    return kib / 1024;
}

// The GPU stack's libraries mapped into a process.
std::string gpu_libraries(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    std::set<std::string> found;
    while (std::getline(in, line)) {
        for (const char* name :
             {"libLLVM", "swrast_dri", "libgallium", "libEGL_mesa", "libGLX_mesa", "libgbm",
              "libEGL.so", "libGL.so", "libOpenGL.so"}) {
            if (line.find(name) != std::string::npos) {
                found.insert(name);
            }
        }
    }
    std::string list;
    for (const std::string& name : found) {
        list += (list.empty() ? "" : ",") + name;
    }
    return list.empty() ? "none" : list;
}

struct Usage {
    double cpu = 0;     // % of one core
    double mutter = 0;  // Mutter's, % of one core
    double peak = 0;    // MiB
    double resident = 0;
    double private_mib = 0;
    double shared_mib = 0;
    double anonymous = 0;
    std::string gpu;
};

Usage measure(const char* label, pid_t pid, pid_t mutter, int seconds) {
    std::printf("measuring %s: pid %d, Mutter's pid %d, %d s\n", label, static_cast<int>(pid),
                static_cast<int>(mutter), seconds);
    std::fflush(stdout);
    Usage usage;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ofstream(proc + "/clear_refs") << "5";  // the peak from here on
    const auto t0 = std::chrono::steady_clock::now();
    const long long c0 = cpu_ns(pid);
    const long long m0 = cpu_ns(mutter);
    pause_for(std::chrono::seconds(seconds));
    const long long c1 = cpu_ns(pid);
    const long long m1 = cpu_ns(mutter);
    const double wall_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    usage.cpu = 100.0 * static_cast<double>(c1 - c0) / wall_ns;
    usage.mutter = 100.0 * static_cast<double>(m1 - m0) / wall_ns;
    usage.peak = kib_lines_mib(proc + "/status", "VmHWM:");
    usage.resident = kib_lines_mib(proc + "/status", "VmRSS:");
    usage.private_mib = kib_lines_mib(proc + "/smaps_rollup", "Private_");
    usage.shared_mib = kib_lines_mib(proc + "/smaps_rollup", "Shared_");
    usage.anonymous = kib_lines_mib(proc + "/smaps_rollup", "Anonymous:");
    usage.gpu = gpu_libraries(pid);
    EXPECT_GE(c1, 0) << "the measured process ended during the phase";
    return usage;
}

void report(const char* label, const Usage& u) {
    std::printf(
        "RESULT %-10s cpu %.3f %% mutter %.2f %% peak %.1f MiB resident %.1f MiB "
        "private/shared/anonymous %.1f/%.1f/%.1f MiB gpu-libraries %s\n",
        label, u.cpu, u.mutter, u.peak, u.resident, u.private_mib, u.shared_mib, u.anonymous,
        u.gpu.c_str());
    std::fflush(stdout);
}

pid_t mutter_pid() {
    const auto reply = QDBusConnection::sessionBus().interface()->servicePid(
        QStringLiteral("org.gnome.Mutter.IdleMonitor"));
    return reply.isValid() ? static_cast<pid_t>(reply.value()) : -1;
}

// Answers the portal's dialog, then waits until the pointer leaves where the robot put it.
::testing::AssertionResult grant_and_see_the_pointer_move(GnomeRobot& robot) {
    if (!wait_until([&] { return portal_share_button(robot.frame()).has_value(); }, 60s, 200ms)) {
        return ::testing::AssertionFailure() << "no portal dialog came up";
    }
    if (auto accepted = accept_portal_dialog(robot, 5s); !accepted) {
        return accepted;
    }
    const std::optional<Point> left_at = robot.pointer();
    if (!wait_until([&] { return robot.pointer() != left_at; }, 15s)) {
        return ::testing::AssertionFailure() << "nothing moves the pointer after the grant";
    }
    return ::testing::AssertionSuccess();
}

TEST(WaylandRunBenchmark, TheProgramsRunBesideTheBarePortalLoop) {
    ASSERT_TRUE(in_gnome_session()) << "run inside scripts/with-gnome-session.sh";
    ASSERT_FALSE(e2e::ProgramUnderTest::built_program().empty()) << "this build has no program";
    const int seconds = phase_seconds();
    const pid_t mutter = mutter_pid();
    ASSERT_GT(mutter, 0) << "Mutter's pid is not known";
    std::printf("phases of %d s; machine load (1, 5, 15 min): ", seconds);
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");

    // --- The program in a run, started by the autorun after 3 s without input. An empty
    // portal-grant says the user has already been told what the dialog asks.
    auto robot = std::make_unique<GnomeRobot>();
    robot->move_to(kRestingPlace);
    ASSERT_TRUE(wait_until([&] { return robot->pointer() == kRestingPlace; }, 10s));
    auto program = std::make_unique<e2e::ProgramUnderTest>();
    program->write_file("surf.ini", e2e::surf_ini_bytes({.autorun_seconds = "3"}));
    program->write_file("portal-grant", "");
    e2e::ProgramUnderTest::Launch launch;
    launch.display = "";
    launch.extra_environment = {
        "XDG_RUNTIME_DIR=" + env("XDG_RUNTIME_DIR"),
        "WAYLAND_DISPLAY=" + env("WAYLAND_DISPLAY"),
        "DBUS_SESSION_BUS_ADDRESS=" + env("DBUS_SESSION_BUS_ADDRESS"),
        "XDG_SESSION_TYPE=wayland",
        "XDG_CURRENT_DESKTOP=GNOME",
        "QT_QPA_PLATFORM=wayland",
        "QT_LOGGING_RULES=pelmorand.stream.debug=true",
    };
    program->start(launch);
    ASSERT_TRUE(grant_and_see_the_pointer_move(*robot)) << program->output();
    robot.reset();
    pause_for(3s);  // the minimised window gives its pages back
    const Usage run = measure("the run", program->pid(), mutter, seconds);
    const std::optional<std::uint64_t> idle_after_run = session_idle_ms();
    EXPECT_TRUE(program->running()) << program->output();
    EXPECT_LT(idle_after_run.value_or(999999), 1000U) << "the run did not keep the session busy";
    program->stop();
    std::istringstream output(program->output());
    for (std::string line; std::getline(output, line);) {
        if (line.find("stream format") != std::string::npos ||
            line.find("qt.qpa.wayland") != std::string::npos) {
            std::printf("program: %s\n", line.c_str());
        }
    }
    program.reset();
    pause_for(2s);

    // --- The bare loop: its own portal session, the same dialog.
    robot = std::make_unique<GnomeRobot>();
    robot->move_to(kRestingPlace);
    ASSERT_TRUE(wait_until([&] { return robot->pointer() == kRestingPlace; }, 10s));
    QProcess bare;
    bare.setProcessChannelMode(QProcess::MergedChannels);
    bare.start(QStringLiteral(PELMORAND_BARE_PORTAL_LOOP), {QString::number(seconds + 8)});
    ASSERT_TRUE(bare.waitForStarted(10000));
    ASSERT_TRUE(grant_and_see_the_pointer_move(*robot)) << bare.readAll().toStdString();
    robot.reset();
    pause_for(3s);
    const Usage loop =
        measure("the bare loop", static_cast<pid_t>(bare.processId()), mutter, seconds);
    EXPECT_LT(session_idle_ms().value_or(999999), 1000U) << "the bare loop did not keep it busy";
    ASSERT_TRUE(wait_until([&] { return bare.state() == QProcess::NotRunning; }, 30s));
    const std::string said = bare.readAll().toStdString();
    EXPECT_EQ(bare.exitCode(), 0) << said;
    std::istringstream said_lines(said);
    for (std::string line; std::getline(said_lines, line);) {
        std::printf("bare loop: %s\n", line.c_str());
    }

    report("run", run);
    report("bare-loop", loop);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf(
        "RATIOS program/bare CPU %.2f, Mutter during the run / during the bare loop %.2f, "
        "program resident %.1f MiB (peak %.1f)\n",
        ratio(run.cpu, loop.cpu), ratio(run.mutter, loop.mutter), run.resident, run.peak);
}

}  // namespace
}  // namespace pelmorand::wayland_e2e

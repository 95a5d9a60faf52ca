// The program on the headless GNOME session with a desktop portal that is slow to answer, or
// never answers: a stand-in owns the portal's name on a private session bus given to the program
// and answers the program's start-up questions only five seconds after the first of them came;
// from then on it serves the run's portal session through the compositor's own services, with
// no dialog. The window must not wait for the portal; a run must.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/session_bus.h"
#include "tests/wayland/support/program_accessibility.h"
#include "tests/wayland/support/program_on_gnome.h"

namespace pelmorand::wayland_e2e {
namespace {

using namespace std::chrono_literals;

// From exec to the window on the monitor: the program shows it in about half a second on a quiet
// machine, as on X11. On a busy machine every start is slower, and two starts of the same program
// differ by up to a second or so: there the window may come at most half the portal's delay
// later than the same program's window with a portal that answers at once, started the same way
// just after. A window that waited for the portal would come its whole delay later.
constexpr double kWindowWithinSeconds = 1.0;
// How long the stand-in keeps the program's start-up questions waiting.
constexpr double kPortalDelaySeconds = 5.0;
constexpr double kLaterThanAPromptStartAllowed = kPortalDelaySeconds / 2;
// The program's own time-out for each start-up question.
constexpr double kProbeTimeoutSeconds = 10.0;

// Seconds on the steady clock, the clock the stand-in stamps its log with (CLOCK_MONOTONIC).
double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) {
        all += text + "\n";
    }
    return all;
}

class ASlowPortal : public ProgramOnGnomeTest {
protected:
    void TearDown() override {
        if (HasFailure() && !log_.empty()) {
            std::ifstream in(log_);
            std::cerr << "---- the portal's log ----\n" << in.rdbuf() << "----\n";
        }
        ProgramOnGnomeTest::TearDown();
        portal_.reset();
        bus_.reset();
    }

    // The user was told once, at an earlier start, what the portal's dialog asks: the run's
    // session is asked for at once.
    void given_told_of_the_dialog() { program_->write_file("portal-grant", ""); }

    // The window came within the second from exec, or, on a machine too busy for that, hardly
    // later than the same program's window with a portal that answers at once (measured now,
    // after the case's program has ended).
    void expect_the_window_in_time() {
        if (window_after_ < kWindowWithinSeconds) {
            return;
        }
        const double slow_window_after = window_after_;
        program_->stop();
        portal_.reset();
        bus_.reset();
        ASSERT_TRUE(wait_until([&] { return !picture_shows_a_window(); }, 10s))
            << "the program's window stayed after it ended";
        program_ = std::make_unique<e2e::ProgramUnderTest>();
        given_settings({.autorun_disabled = true});
        given_told_of_the_dialog();
        start_with_portal("0");
        const double prompt_window_after = window_after_;
        window_after_ = slow_window_after;
        std::cout << "with a portal that answers at once it came " << prompt_window_after
                  << " s after exec\n";
        EXPECT_LT(slow_window_after - prompt_window_after, kLaterThanAPromptStartAllowed)
            << "the window took " << slow_window_after << " s from exec with the slow portal, "
            << prompt_window_after << " s with a portal that answers at once";
    }

    // Starts the stand-in portal (answering after `delay` seconds, or "never") on a private bus,
    // then the program on that bus, and times the window's appearance from the program's start.
    void start_with_portal(const std::string& delay) {
        const char* desktop_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(desktop_bus, nullptr);
        bus_ = std::make_unique<e2e::PrivateSessionBus>();
        log_ = program_->folder() + "/portal.log";
        portal_ = std::make_unique<e2e::StandInService>(
            *bus_, e2e::stand_in_script("slow_portal.py"), "org.freedesktop.portal.Desktop",
            std::vector<std::string>{log_, delay, desktop_bus});
        e2e::ProgramUnderTest::Launch launch = program_launch();
        launch.extra_environment.push_back(bus_->environment_entry());
        // The run's session, step by step, printed with the program's output when a case fails.
        launch.extra_environment.push_back(
            "QT_LOGGING_RULES=pelmorand.wayland.info=true;pelmorand.portal.info=true");
        started_at_ = seconds_now();
        program_->start(launch);
        // The picture alone, looked at often: the first look with the window on it times it.
        ASSERT_TRUE(wait_until([&] { return picture_shows_a_window(); }, 20s, 10ms))
            << "no window on the monitor\n"
            << program_->output();
        window_after_ = seconds_now() - started_at_;
    }

    // When the stand-in first logged an event beginning with `what`, on the steady clock.
    std::optional<double> when(const std::string& what) const {
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            double at = 0;
            std::string event;
            words >> at;
            std::getline(words >> std::ws, event);
            if (event.starts_with(what)) {
                return at;
            }
        }
        return std::nullopt;
    }

    // What `pelmorand --status`, started now in the same session, prints.
    std::string status() {
        e2e::ProgramUnderTest other;
        e2e::ProgramUnderTest::Launch launch = program_launch();
        launch.arguments = {"--status"};
        other.start(launch);
        if (!wait_until([&] { return !other.running(); }, 10s)) {
            return "(no answer)";
        }
        return other.output();
    }

    // RUN's tooltip, as a screen reader reads it (its description).
    std::string run_button_tooltip() {
        const auto app = wayland_e2e::program_application(*a11y_);
        if (!app) {
            return "(the program is not in the accessibility tree)";
        }
        const auto run = a11y_->find(*app, "push button",
                                     layout::main_window_control(layout::Role::RunButton).caption);
        return run ? a11y_->description(*run) : "(no RUN button)";
    }

    std::unique_ptr<e2e::PrivateSessionBus> bus_;
    std::unique_ptr<e2e::StandInService> portal_;
    std::string log_;
    double started_at_ = 0;
    double window_after_ = 0;
};

// A run that comes during the wait for the portal: RUN pressed, or the autorun's time passing.
struct RunDuringTheWait {
    const char* name;
    e2e::Settings settings;
    bool press_run;
};

void PrintTo(const RunDuringTheWait& row, std::ostream* out) {
    *out << row.name;
}

class ARunDuringTheWait : public ASlowPortal,
                          public ::testing::WithParamInterface<RunDuringTheWait> {};

TEST_P(ARunDuringTheWait, WaitsWithTheWindowShownAndStartsOnceThePortalHasAnswered) {
    given_settings(GetParam().settings);
    given_told_of_the_dialog();
    start_with_portal(std::to_string(kPortalDelaySeconds));
    ASSERT_FALSE(HasFatalFailure());
    std::cout << "the window came " << window_after_ << " s after exec\n";

    if (GetParam().press_run) {
        // As soon as a screen reader finds the button: the program joins the accessibility bus
        // just after its window shows.
        ASSERT_TRUE(
            wait_until([&] { return bool(press_control(layout::Role::RunButton)); }, 5s, 100ms))
            << "RUN could not be pressed";
    }
    // RUN's tooltip follows the press once the program has handled it.
    const std::string waiting_reason =
        GetParam().press_run ? "RUN was pressed" : "RUN and the autorun wait";
    std::string tooltip;
    wait_until(
        [&] {
            tooltip = run_button_tooltip();
            return tooltip.find(waiting_reason) != std::string::npos;
        },
        2s, 100ms);
    const std::string status_before = status();
    const bool window_before = main_window_shows();
    const double looked_at = seconds_now();

    ASSERT_TRUE(wait_until([&] { return when("answered").has_value(); }, 20s))
        << "the portal never answered";
    const double answered_at = *when("answered");
    ASSERT_LT(started_at_ + window_after_, answered_at) << "the window waited for the portal";
    ASSERT_LT(looked_at, answered_at)
        << "the looks meant for the wait came after the portal's answer (a machine this slow "
           "cannot tell)";
    EXPECT_NE(tooltip.find("Waiting for the desktop"), std::string::npos) << tooltip;
    EXPECT_NE(tooltip.find(waiting_reason), std::string::npos) << tooltip;
    EXPECT_EQ(status_before.find("running"), std::string::npos)
        << "a run began before the portal answered: " << status_before;
    EXPECT_TRUE(window_before) << "the window went away before the portal answered";

    // The run's portal session is asked for only after the answer, and the run begins.
    ASSERT_TRUE(wait_until([&] { return when("RemoteDesktop.CreateSession").has_value(); }, 15s))
        << "no run after the portal's answer\n"
        << program_->output();
    EXPECT_GE(*when("RemoteDesktop.CreateSession"), answered_at);
    EXPECT_TRUE(main_window_goes_away()) << "the window stayed up";
    const std::string status_after = status();
    EXPECT_NE(status_after.find("running since"), std::string::npos) << status_after;
    const std::optional<Point> resting = robot_->pointer();
    EXPECT_TRUE(wait_until([&] { return robot_->pointer() != resting; }, 10s))
        << "the mover did not move the pointer";
    expect_the_window_in_time();
}

INSTANTIATE_TEST_SUITE_P(
    SlowPortal, ARunDuringTheWait,
    ::testing::Values(
        RunDuringTheWait{"RunPressed", {.autorun_disabled = true}, true},
        // The autorun's time, one second plus the three a start allows, passes during the wait.
        RunDuringTheWait{"AutorunDue", {.autorun_seconds = "1"}, false}),
    [](const ::testing::TestParamInfo<RunDuringTheWait>& info) { return info.param.name; });

TEST_F(ASlowPortal, ThatNeverAnswersIsRefusedFromTheWindowAlreadyThere) {
    given_settings({.autorun_disabled = true});
    given_told_of_the_dialog();
    start_with_portal("never");
    ASSERT_FALSE(HasFatalFailure());
    std::cout << "the window came " << window_after_ << " s after exec\n";

    bool window_stayed = true;
    std::optional<std::vector<std::string>> message;
    ASSERT_TRUE(wait_until(
        [&] {
            window_stayed = window_stayed && picture_shows_a_window();
            message = program_message();
            return message.has_value();
        },
        30s, 200ms))
        << "no message\n"
        << program_->output();
    const double refused_after = seconds_now() - started_at_;
    // Half a second for the coarseness of the program's timers.
    EXPECT_GE(refused_after, kProbeTimeoutSeconds - 0.5) << "refused before the time-out";
    EXPECT_TRUE(window_stayed) << "the window went away during the wait";
    EXPECT_NE(joined(*message).find("no desktop portal answers"), std::string::npos)
        << joined(*message);
    EXPECT_TRUE(when("asked").has_value()) << "the program never asked the portal";

    ASSERT_TRUE(acknowledge_program_message());
    EXPECT_TRUE(wait_until([&] { return !program_->running(); }, 10s))
        << "the program went on after the refusal";
    EXPECT_TRUE(WIFEXITED(program_->exit_status()) && WEXITSTATUS(program_->exit_status()) == 1);
    EXPECT_FALSE(when("RemoteDesktop.CreateSession").has_value());
    expect_the_window_in_time();
}

}  // namespace
}  // namespace pelmorand::wayland_e2e

#include "desktop/wayland/session_machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/desktop/dbus_values.h"

namespace pelmorand {
namespace {

using namespace pelmorand::test;
namespace fs = std::filesystem;

// Everything the fakes were asked, in order, across sessions and streams.
using CallLog = std::vector<std::string>;

class FakePortal final : public PortalConnection {
public:
    FakePortal(CallLog& log, int number) : log_(log), number_(number) {}
    ~FakePortal() override { log_.push_back(name("destroyed")); }
    void start(const std::string& token) override { log_.push_back(name("start '" + token + "'")); }
    void open_remote(uint32_t node) override {
        log_.push_back(name("open remote " + std::to_string(node)));
    }
    void move_pointer(LogicalPoint to) override {
        log_.push_back(
            name("move to " + std::to_string(int(to.x)) + "," + std::to_string(int(to.y))));
    }
    void move_pointer_by(double dx, double dy) override {
        log_.push_back(name("move by " + std::to_string(int(dx)) + "," + std::to_string(int(dy))));
    }
    void click_left() override { log_.push_back(name("click")); }
    void close(bool at_exit) override { log_.push_back(name(at_exit ? "close at exit" : "close")); }

private:
    std::string name(const std::string& what) const {
        return "session " + std::to_string(number_) + ": " + what;
    }
    CallLog& log_;
    int number_;
};

class FakeStream final : public PointerStream {
public:
    // `waiting`: the stream's latest pointer report, reported through `reports` when asked for.
    FakeStream(CallLog& log, bool opens, StreamReports reports, std::optional<ScreenPoint>& waiting)
        : log_(log), opens_(opens), reports_(std::move(reports)), waiting_(waiting) {}
    ~FakeStream() override { log_.push_back("stream: destroyed"); }
    bool open(int fd, uint32_t node, std::string& error) override {
        ::close(fd);
        log_.push_back("stream: open node " + std::to_string(node));
        error = "no such node";
        return opens_;
    }
    void close() override { log_.push_back("stream: close"); }
    void report_latest_cursor() override {
        if (waiting_) {
            const ScreenPoint at = *waiting_;
            waiting_.reset();
            reports_.cursor(at.x, at.y);
        }
    }

private:
    CallLog& log_;
    bool opens_;
    StreamReports reports_;
    std::optional<ScreenPoint>& waiting_;
};

// A descriptor standing for the PipeWire remote, and whether it was closed.
struct Remote {
    int fd = -1;
    Remote() {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        ::close(ends[1]);
        fd = ends[0];
    }
    bool closed() const { return ::fcntl(fd, F_GETFD) == -1; }
};

// Public: the table of ways a session ends drives the fixture from its rows.
class SessionMachineTest : public ::testing::Test {
public:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("pelmorand-session-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        grant_path_ = (folder_ / "portal-grant").string();
    }
    void TearDown() override {
        machine_.reset();
        fs::remove_all(folder_);
    }

    void make(unsigned version = 2) {
        SessionMachine::Parts parts;
        parts.remote_desktop_version = version;
        parts.desktop = PortalDesktop::Gnome;
        parts.grant = GrantStore(grant_path_);
        parts.tell_first = [this] { ++told_; };
        parts.connect_portal = [this](PortalAnswers answers) {
            sessions_.push_back(std::move(answers));
            return std::make_unique<FakePortal>(log_, static_cast<int>(sessions_.size()));
        };
        parts.open_stream = [this](StreamReports reports) {
            streams_.push_back(reports);
            return std::make_unique<FakeStream>(log_, stream_opens_, std::move(reports),
                                                waiting_report_);
        };
        parts.now = [this] { return clock_; };
        parts.later = [this](std::function<void()> function) {
            later_.push_back(std::move(function));
        };
        machine_ = std::make_unique<SessionMachine>(std::move(parts));
    }
    void told_before(const std::string& token) { std::ofstream(grant_path_) << token << "\n"; }
    void run_later() {
        while (!later_.empty()) {
            auto function = std::move(later_.front());
            later_.pop_front();
            function();
        }
    }
    // From RUN to a running session of one monitor, the desktop answering at once.
    void run_granted(DBusDict results = granted()) {
        machine_->begin();
        run_later();
        sessions_.back().started(results);
        Remote remote;
        sessions_.back().remote_opened(remote.fd);
        streams_.back().size(1280, 1024);
    }
    bool logged(const std::string& line) const {
        return std::find(log_.begin(), log_.end(), line) != log_.end();
    }
    size_t index_of(const std::string& line) const {
        return static_cast<size_t>(std::find(log_.begin(), log_.end(), line) - log_.begin());
    }
    std::string grant_content() const {
        std::ifstream in(grant_path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder_;
    std::string grant_path_;
    int told_ = 0;
    CallLog log_;
    std::vector<PortalAnswers> sessions_;
    std::vector<StreamReports> streams_;
    std::optional<ScreenPoint> waiting_report_;  // in the stream, until the machine asks
    bool stream_opens_ = true;
    double clock_ = 100;
    std::deque<std::function<void()>> later_;
    std::unique_ptr<SessionMachine> machine_;
};

using Phase = SessionMachine::Phase;

TEST_F(SessionMachineTest, TheFirstRunTellsTheUserOnceBeforeTheDialog) {
    make();
    machine_->begin();
    EXPECT_EQ(machine_->phase(), Phase::Asking);
    EXPECT_TRUE(sessions_.empty());  // nothing asked before the message
    run_later();
    EXPECT_EQ(told_, 1);
    EXPECT_EQ(grant_content(), "\n");
    EXPECT_TRUE(logged("session 1: start ''"));

    machine_->end();
    run_later();
    machine_->begin();
    run_later();
    EXPECT_EQ(told_, 1);
    EXPECT_TRUE(logged("session 2: start ''"));
}

TEST_F(SessionMachineTest, AGrantedSessionGoesFromAskingThroughStreamingToRunning) {
    told_before("tok-old");
    make();
    machine_->begin();
    EXPECT_TRUE(logged("session 1: start 'tok-old'"));
    EXPECT_FALSE(machine_->ready());

    sessions_[0].started(granted(42, {0, 0, 1280, 1024}, "tok-new"));
    EXPECT_EQ(grant_content(), "tok-new\n");  // each grant works once: the new one is kept
    EXPECT_TRUE(logged("session 1: open remote 42"));
    EXPECT_EQ(machine_->phase(), Phase::Asking);

    Remote remote;
    sessions_[0].remote_opened(remote.fd);
    EXPECT_TRUE(logged("stream: open node 42"));
    EXPECT_EQ(machine_->phase(), Phase::Streaming);
    EXPECT_FALSE(machine_->ready());

    streams_[0].size(1280, 1024);
    EXPECT_EQ(machine_->phase(), Phase::Running);
    EXPECT_TRUE(machine_->ready());
    EXPECT_EQ(machine_->monitor()->physical(), (ScreenRect{0, 0, 1280, 1024}));
}

TEST_F(SessionMachineTest, TheFirstRemoteDesktopVersionNeitherOffersNorKeepsAToken) {
    told_before("tok-old");
    make(1);
    run_granted(granted(42, {0, 0, 1280, 1024}, "tok-new"));
    EXPECT_TRUE(logged("session 1: start ''"));
    EXPECT_EQ(grant_content(), "tok-old\n");
}

// The desktop's answers arrive late: after the run ended, or after a new run asked again.
TEST_F(SessionMachineTest, AnEndedRunDoesNotComeBackWithALateAnswer) {
    told_before("");
    make();
    machine_->begin();
    sessions_[0].started(granted());
    machine_->end();
    EXPECT_TRUE(logged("session 1: close"));

    Remote late;
    sessions_[0].remote_opened(late.fd);
    EXPECT_TRUE(late.closed());
    EXPECT_EQ(machine_->phase(), Phase::Idle);
    EXPECT_TRUE(streams_.empty());
    sessions_[0].failed("The desktop ended the screen sharing, so the run was ended.");
    EXPECT_EQ(machine_->take_failure(), std::nullopt);
}

TEST_F(SessionMachineTest, AnswersOfAnEarlierSessionDoNotReachTheNextOne) {
    told_before("");
    make();
    machine_->begin();
    machine_->end();
    machine_->begin();
    ASSERT_EQ(sessions_.size(), 2u);

    sessions_[0].started(granted(7));
    Remote late;
    sessions_[0].remote_opened(late.fd);
    sessions_[0].failed("refused");
    EXPECT_TRUE(late.closed());
    EXPECT_FALSE(logged("session 2: open remote 7"));
    EXPECT_EQ(machine_->phase(), Phase::Asking);
    EXPECT_EQ(machine_->take_failure(), std::nullopt);

    sessions_[1].started(granted(8));
    Remote remote;
    sessions_[1].remote_opened(remote.fd);
    EXPECT_TRUE(logged("stream: open node 8"));
    // The ended session's stream reports nothing into the new one.
    streams_[0].size(640, 480);
    EXPECT_EQ(machine_->monitor()->buffer_width, 640);
    EXPECT_EQ(machine_->phase(), Phase::Running);
}

TEST_F(SessionMachineTest, EachWayTheDesktopEndsASessionGivesItsSentenceAndClosesIt) {
    const std::string no_monitor = "The desktop shared no monitor, so no run was started.";
    struct Row {
        const char* name;
        std::function<void(SessionMachineTest&)> happen;
        std::string why;
    };
    const auto start_with = [](DBusDict results) {
        return [results](SessionMachineTest& t) { t.sessions_[0].started(results); };
    };
    const auto with = [](const char* key, DBusValue value) {
        DBusDict results = granted();
        results[key] = std::move(value);
        return results;
    };
    const auto streaming = [](SessionMachineTest& t) {
        t.sessions_[0].started(granted());
        Remote remote;
        t.sessions_[0].remote_opened(remote.fd);
    };
    const Row rows[] = {
        {"the dialog refused", [](SessionMachineTest& t) { t.sessions_[0].failed("refused"); },
         "refused"},
        {"the user declined in the dialog", [](SessionMachineTest& t) { t.sessions_[0].declined(); },
         "You did not allow Pelmorand to move the mouse pointer, so no run was started. To start "
         "one, press RUN again and in the desktop's dialog choose the monitor, switch on \"Allow "
         "remote interaction\" and press \"Share\"."},
        {"the pointer not allowed", start_with(with("devices", u32(1))),
         "The desktop shares the screen but did not allow Pelmorand to move the mouse pointer, so "
         "no run was started. Press RUN again and in the desktop's dialog switch on \"Allow "
         "remote interaction\"."},
        {"no streams", start_with(DBusDict{{"devices", u32(2)}}), no_monitor},
        {"streams a(u)", start_with(with("streams", array("(u)", {structure({u32(42)})}))),
         no_monitor},
        {"streams ai", start_with(with("streams", array("i", {i32(42)}))), no_monitor},
        {"position (ss)",
         start_with(with("streams", array("(ua{sv})", {structure({u32(42), properties({{"position", structure({text("1"), text("2")})}})})}))),
         no_monitor},
        {"the stream cannot be read",
         [](SessionMachineTest& t) {
             t.stream_opens_ = false;
             t.sessions_[0].started(granted());
             Remote remote;
             t.sessions_[0].remote_opened(remote.fd);
         },
         "The screen stream could not be read (no such node), so the run was ended."},
        {"no picture agreed in time",
         [streaming](SessionMachineTest& t) {
             streaming(t);
             t.clock_ += SessionMachine::kNegotiationSeconds + 1;
             t.machine_->tick();
         },
         "The desktop did not start the screen stream, so the run was ended."},
        {"the stream stopped",
         [streaming](SessionMachineTest& t) {
             streaming(t);
             t.streams_[0].size(1280, 1024);
             t.streams_[0].stopped();
         },
         "The desktop stopped the screen stream (was the shared monitor disconnected?), so the "
         "run was ended."},
        {"the reports stopped",
         [streaming](SessionMachineTest& t) {
             streaming(t);
             t.streams_[0].size(1280, 1024);
             t.streams_[0].cursor(5, 5);
             t.machine_->move_to({300, 300});
             t.clock_ += SessionMachine::kReportsOverdueSeconds + 1;
             t.machine_->tick();
         },
         "The desktop stopped reporting where the mouse pointer is, so the run was ended."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log_.clear();
        sessions_.clear();
        streams_.clear();
        stream_opens_ = true;
        told_before("");
        make();
        machine_->begin();
        row.happen(*this);
        EXPECT_EQ(machine_->phase(), Phase::Idle);
        EXPECT_EQ(machine_->take_failure(), row.why);
        EXPECT_EQ(machine_->take_failure(), std::nullopt);  // told once
        EXPECT_TRUE(logged("session 1: close")) << row.name;
        run_later();
        EXPECT_TRUE(logged("session 1: destroyed"));
        machine_.reset();
    }
}

TEST_F(SessionMachineTest, TheStreamClosesBeforeTheSessionAndBothGoOnlyAfterTheCurrentEvent) {
    told_before("");
    make();
    run_granted();
    // Ended from inside the stream's own report: nothing is destroyed under it.
    streams_[0].stopped();
    EXPECT_LT(index_of("stream: close"), index_of("session 1: close"));
    EXPECT_FALSE(logged("stream: destroyed"));
    EXPECT_FALSE(logged("session 1: destroyed"));
    run_later();
    EXPECT_LT(index_of("stream: destroyed"), index_of("session 1: destroyed"));
}

TEST_F(SessionMachineTest, AtExitTheStreamAndThenTheSessionAreClosedAndWaitedFor) {
    told_before("");
    make();
    run_granted();
    machine_.reset();  // nothing queued runs any more
    ASSERT_TRUE(logged("stream: close"));
    ASSERT_TRUE(logged("session 1: close at exit"));
    EXPECT_LT(index_of("stream: close"), index_of("session 1: close at exit"));
    EXPECT_LT(index_of("session 1: close at exit"), index_of("session 1: destroyed"));
    EXPECT_TRUE(logged("stream: destroyed"));
}

TEST_F(SessionMachineTest, AtExitSessionsAlreadyEndedAreDestroyedToo) {
    told_before("");
    make();
    run_granted();
    machine_->end();
    machine_.reset();  // before the queued clean-up could run
    EXPECT_TRUE(logged("stream: destroyed"));
    EXPECT_TRUE(logged("session 1: destroyed"));
    later_.clear();
}

TEST_F(SessionMachineTest, ThePointerIsDrivenOnlyWhileRunningFirstToAPlaceThenByDistances) {
    told_before("");
    make();
    machine_->begin();
    machine_->move_to({10, 10});
    machine_->left_click();
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                            [](const std::string& l) {
                                return l.find("move") != std::string::npos ||
                                       l.find("click") != std::string::npos;
                            }),
              0);
    sessions_[0].started(granted(42, {0, 0, 1280, 1024}));
    Remote remote;
    sessions_[0].remote_opened(remote.fd);
    streams_[0].size(2560, 2048);  // HiDPI: two pixels to a logical one
    machine_->move_to({200, 100});
    machine_->move_to({210, 110});
    machine_->left_click();
    EXPECT_TRUE(logged("session 1: move to 100,50"));
    EXPECT_TRUE(logged("session 1: move by 5,5"));
    EXPECT_TRUE(logged("session 1: click"));

    // The user moved: the next move puts the pointer in place again.
    streams_[0].cursor(210, 110);
    streams_[0].cursor(900, 900);
    EXPECT_EQ(machine_->position(), (ScreenPoint{900, 900}));
    machine_->move_to({220, 120});
    EXPECT_TRUE(logged("session 1: move to 110,60"));
}

// The stream's reports wait in it until the machine asks, so each use of the position asks first:
// the user's movement that came since is seen by the read, by the next move and by the watchdog.
TEST_F(SessionMachineTest, TheStreamsLatestReportIsAskedForWheneverThePositionCounts) {
    const struct {
        const char* name;
        std::optional<ScreenPoint> report;  // waiting in the stream after the program's move
        std::function<void(SessionMachineTest&)> look;
        std::function<void(SessionMachineTest&)> expect;
    } rows[] = {
        {"reading the position", ScreenPoint{900, 900},
         [](SessionMachineTest& t) {
             EXPECT_EQ(t.machine_->position(), (ScreenPoint{900, 900}));
         },
         [](SessionMachineTest&) {}},
        {"the next move", ScreenPoint{900, 900},
         [](SessionMachineTest& t) {
             t.machine_->move_to({220, 120});
         },
         // The user moved the pointer: the move puts it in place again, not by a distance.
         [](SessionMachineTest& t) { EXPECT_TRUE(t.logged("session 1: move to 220,120")); }},
        {"the watchdog", ScreenPoint{210, 110},
         [](SessionMachineTest& t) {
             t.clock_ += SessionMachine::kReportsOverdueSeconds + 1;
             t.machine_->tick();
         },
         // A report came: the stream is alive.
         [](SessionMachineTest& t) { EXPECT_EQ(t.machine_->phase(), Phase::Running); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log_.clear();
        sessions_.clear();
        streams_.clear();
        told_before("");
        make();
        run_granted();
        streams_.back().cursor(640, 512);  // where the pointer was when the stream began
        machine_->move_to({200, 100});
        machine_->move_to({210, 110});
        waiting_report_ = row.report;
        row.look(*this);
        EXPECT_FALSE(waiting_report_.has_value());
        row.expect(*this);
        machine_.reset();
    }
}

TEST_F(SessionMachineTest, APositionBeyondSixteenBitsIsReadAsTheNearestEnd) {
    make();
    machine_->pointed({40000, -40000});
    EXPECT_EQ(machine_->position(), (ScreenPoint{32767, -32768}));
}

TEST_F(SessionMachineTest, AMonitorLostEndsTheSessionWithItsSentenceButNotAnIdleOne) {
    told_before("");
    make();
    machine_->fail("gone");
    EXPECT_EQ(machine_->take_failure(), std::nullopt);
    run_granted();
    machine_->fail("gone");
    EXPECT_EQ(machine_->phase(), Phase::Idle);
    EXPECT_EQ(machine_->take_failure(), "gone");
}

}  // namespace
}  // namespace pelmorand

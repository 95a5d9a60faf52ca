// The requests of the command line between a later start and the running copy: the lines on the
// channel, what the asking start prints and ends with, and what the running copy does.
#include "app/command/request_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/command/request_handling.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/recording_windows.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

using Request = CommandLine::Request;

std::string named(const char* name) {
    return name;
}

// --- The lines on the channel ---

struct RequestCase {
    const char* name;
    Request request;
    std::string line;
};

class RequestLines : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestLines, TravelAsOneLineAndReadBack) {
    EXPECT_EQ(request_line(GetParam().request), GetParam().line);
    EXPECT_EQ(request_of_line(GetParam().line), GetParam().request);
    EXPECT_LE(GetParam().line.size(), kLongestRequestLine);
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestLines,
                         ::testing::Values(RequestCase{"Run", Request::Run, "request run\n"},
                                           RequestCase{"Stop", Request::Stop, "request stop\n"},
                                           RequestCase{"Status", Request::Status,
                                                       "request status\n"},
                                           RequestCase{"Quit", Request::Quit, "request quit\n"}),
                         [](const auto& info) { return named(info.param.name); });

TEST(RequestLinesNone, NoneNeverTravels) {
    EXPECT_EQ(request_line(Request::None), "");
}

struct ForeignLine {
    const char* name;
    std::string line;
};

class ForeignRequestLines : public ::testing::TestWithParam<ForeignLine> {};

TEST_P(ForeignRequestLines, AreNoRequest) {
    EXPECT_EQ(request_of_line(GetParam().line), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Lines, ForeignRequestLines,
                         ::testing::Values(ForeignLine{"Empty", ""},
                                           ForeignLine{"WithoutLineEnd", "request run"},
                                           ForeignLine{"WindowsLineEnd", "request run\r\n"},
                                           ForeignLine{"TwoLines", "request run\nrequest quit\n"},
                                           ForeignLine{"TwoBlanks", "request  run\n"},
                                           ForeignLine{"CapitalWord", "request RUN\n"},
                                           ForeignLine{"UnknownWord", "request none\n"},
                                           ForeignLine{"NoWord", "request \n"},
                                           ForeignLine{"TheActivation", "activate\n"},
                                           ForeignLine{"AnOptionAsItIsTyped", "--run\n"}),
                         [](const auto& info) { return named(info.param.name); });

struct AnswerCase {
    const char* name;
    int status;
    const char* text;
    const char* line;
    const char* read_back;  // the text the asking start reads
};

class AnswerLines : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerLines, TravelAsOneLineAndReadBack) {
    const std::string line = answer_line({GetParam().status, GetParam().text});
    EXPECT_EQ(line, GetParam().line);
    const std::optional<RequestAnswer> read = answer_of_line(line);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->status, GetParam().status);
    EXPECT_EQ(read->text, GetParam().read_back);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerLines,
    ::testing::Values(AnswerCase{"Idle", 0, "idle", "0 idle\n", "idle"},
                      AnswerCase{"RunningSince", 0, "running since 09:05:00",
                                 "0 running since 09:05:00\n", "running since 09:05:00"},
                      AnswerCase{"Refused", 4, "waits for Enter", "4 waits for Enter\n",
                                 "waits for Enter"},
                      AnswerCase{"EmptyText", 0, "", "0 \n", ""},
                      AnswerCase{"LineEndsBecomeBlanks", 1, "one\ntwo\r\nthree",
                                 "1 one two  three\n", "one two  three"},
                      AnswerCase{"HighestStatus", 125, "x", "125 x\n", "x"}),
    [](const auto& info) { return named(info.param.name); });

TEST(AnswerLinesLong, ALongTextIsCutToTheLongestLine) {
    const std::string line = answer_line({0, std::string(10000, 'x')});
    EXPECT_EQ(line.size(), kLongestAnswerLine);
    ASSERT_TRUE(answer_of_line(line).has_value());
    EXPECT_EQ(answer_of_line(line)->text, std::string(kLongestAnswerLine - 3, 'x'));
}

class ForeignAnswerLines : public ::testing::TestWithParam<ForeignLine> {};

TEST_P(ForeignAnswerLines, AreNoAnswer) {
    EXPECT_EQ(answer_of_line(GetParam().line), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ForeignAnswerLines,
    ::testing::Values(
        ForeignLine{"Empty", ""}, ForeignLine{"LineEndOnly", "\n"},
        ForeignLine{"WithoutLineEnd", "0 idle"}, ForeignLine{"NoBlank", "0idle\n"},
        ForeignLine{"NoStatus", " idle\n"}, ForeignLine{"Negative", "-1 idle\n"},
        ForeignLine{"Plus", "+1 idle\n"}, ForeignLine{"AboveAShellsOwn", "126 idle\n"},
        ForeignLine{"ManyDigits", "0000 idle\n"}, ForeignLine{"NotANumber", "ok idle\n"},
        ForeignLine{"CarriageReturnInside", "0 id\rle\n"},
        ForeignLine{"TwoLines", "0 idle\n0 idle\n"},
        ForeignLine{"LongerThanTheLongest", "0 " + std::string(kLongestAnswerLine, 'x') + "\n"}),
    [](const auto& info) { return named(info.param.name); });

// --- What the asking start prints and ends with ---

struct ReportCase {
    const char* name;
    Request request;
    AskOutcome outcome;
    int answer_status;  // what the running copy answered, when it did
    const char* answer_text;
    bool reported;  // false: this start becomes the copy
    int status;
    const char* out;
    const char* err;
};

class Reports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Reports, SayWhatCameOfTheRequest) {
    const ReportCase& c = GetParam();
    const std::optional<AskReport> got =
        report_of(c.request, c.outcome, RequestAnswer{c.answer_status, c.answer_text});
    ASSERT_EQ(got.has_value(), c.reported);
    if (!got) return;
    EXPECT_EQ(got->status, c.status);
    EXPECT_EQ(got->out, c.out);
    EXPECT_EQ(got->err, c.err);
}

const char* const kNoAnswer = "pelmorand: a copy of the program is running but does not answer\n";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Reports,
    ::testing::Values(ReportCase{"StatusPrintsTheLine", Request::Status, AskOutcome::Answered, 0,
                                 "idle", true, 0, "idle\n", ""},
                      ReportCase{"RunPrintsNothing", Request::Run, AskOutcome::Answered, 0,
                                 "running since 10:00:00", true, 0, "", ""},
                      ReportCase{"StopPrintsNothing", Request::Stop, AskOutcome::Answered, 0,
                                 "idle", true, 0, "", ""},
                      ReportCase{"QuitPrintsNothing", Request::Quit, AskOutcome::Answered, 0,
                                 "closing", true, 0, "", ""},
                      ReportCase{"ARefusalGoesToStderrWithItsStatus", Request::Run,
                                 AskOutcome::Answered, 4, "waits for Enter", true, 4, "",
                                 "pelmorand: waits for Enter\n"},
                      ReportCase{"StatusWithNoCopy", Request::Status, AskOutcome::NotRunning, 0, "",
                                 true, 3, "not running\n", ""},
                      ReportCase{"StopWithNoCopy", Request::Stop, AskOutcome::NotRunning, 0, "",
                                 true, 3, "not running\n", ""},
                      ReportCase{"QuitWithNoCopy", Request::Quit, AskOutcome::NotRunning, 0, "",
                                 true, 3, "not running\n", ""},
                      ReportCase{"RunWithNoCopyStartsOne", Request::Run, AskOutcome::NotRunning, 0,
                                 "", false, 0, "", ""},
                      ReportCase{"ASilentCopy", Request::Status, AskOutcome::NoAnswer, 0, "", true,
                                 1, "", kNoAnswer},
                      ReportCase{"ASilentCopyIsNoReasonToStartAnother", Request::Run,
                                 AskOutcome::NoAnswer, 0, "", true, 1, "", kNoAnswer}),
    [](const auto& info) { return named(info.param.name); });

// --- What the running copy does ---

class AnsweringCopy : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.cursor = {100, 100};
        model.start_up();
    }
    RequestReply reply(Request request) {
        return answer_request(
            request, model, [this] { ++shown; }, [this] { ++closed; });
    }
    // Answers, then does what the request set off, as the channel does once the answer is sent.
    RequestAnswer answer(Request request) {
        RequestReply r = reply(request);
        if (r.then) r.then();
        return r.answer;
    }

    testing::FakeDesktop desktop;
    testing::RecordingWindows windows;
    MainWindowModel model{desktop, windows};
    int shown = 0;   // how often the window was brought up to date
    int closed = 0;  // how often the program was asked to close
};

TEST_F(AnsweringCopy, RunStartsARunAndStopEndsItWithoutTheBeep) {
    const RequestAnswer run = answer(Request::Run);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(model.running());
    EXPECT_EQ(shown, 1);
    const RequestAnswer status = answer(Request::Status);
    EXPECT_EQ(status.text.rfind("running since ", 0), 0U) << status.text;
    EXPECT_EQ(answer(Request::Run).text, status.text) << "a second run changes nothing";

    const RequestAnswer stop = answer(Request::Stop);
    EXPECT_EQ(stop.status, 0);
    EXPECT_FALSE(model.running());
    EXPECT_EQ(answer(Request::Status).text.rfind("autorun in ", 0), 0U);
    EXPECT_EQ(desktop.beeps(), 0);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(closed, 0);
}

// The answer is formed before anything changes: a run whose save fails shows a message box,
// whose own event loop must not run while the asking start waits for its answer.
TEST_F(AnsweringCopy, EachRequestIsAnsweredBeforeItActs) {
    struct Case {
        const char* name;
        Request request;
        bool running_before;
    };
    const Case cases[] = {
        {"run", Request::Run, false},
        {"stop", Request::Stop, true},
        {"quit", Request::Quit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.running_before != model.running())
            answer(c.running_before ? Request::Run : Request::Stop);
        shown = closed = 0;
        const size_t events_before = desktop.events.size();
        const RequestReply r = reply(c.request);
        EXPECT_EQ(r.answer.status, 0);
        EXPECT_EQ(model.running(), c.running_before) << "acted before the answer";
        EXPECT_EQ(shown + closed, 0) << "acted before the answer";
        EXPECT_EQ(desktop.events.size(), events_before)
            << "the desktop was asked before the answer";
        ASSERT_TRUE(r.then) << "nothing left to do after the answer";
        r.then();
        EXPECT_EQ(shown + closed, 1);
    }
}

TEST_F(AnsweringCopy, RunIsRefusedWhileAPositionWaitsForEnter) {
    model.start_capture(0);
    const RequestAnswer run = answer(Request::Run);
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.text.find("waits for Enter"), std::string::npos) << run.text;
    EXPECT_FALSE(model.running());
}

TEST_F(AnsweringCopy, QuitAsksToCloseAndChangesNothingElse) {
    const RequestAnswer quit = answer(Request::Quit);
    EXPECT_EQ(quit.status, 0);
    EXPECT_EQ(quit.text, "closing");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(model.running());
}

}  // namespace
}  // namespace pelmorand

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/command/command_line.h"

namespace pelmorand {

// The requests of the command line on their way between a later start of the program and the
// running copy: one line each way, the same bytes over the Linux local socket and the Windows
// named pipe.

// The running copy's answer to a request: the exit status the asking start ends with, and one
// line of text for it to print (the --status line, or why the request was refused).
struct RequestAnswer {
    int status = 0;
    std::string text;
};

// The longest line either side reads, line end included: anything longer is not one of ours.
inline constexpr std::size_t kLongestRequestLine = 64;
inline constexpr std::size_t kLongestAnswerLine = 4096;

// "request <word>\n" for Run, Stop, Status and Quit ("request run\n"); "" for None.
std::string request_line(CommandLine::Request request);
// The request a whole line holds, its line end included; nullopt for anything else (None never
// travels).
std::optional<CommandLine::Request> request_of_line(std::string_view line);

// "<status> <text>\n", the text's own line ends turned into blanks and the whole kept within
// kLongestAnswerLine.
std::string answer_line(const RequestAnswer& answer);
// The answer a whole line holds, its line end included: a status from 0 to 125 (a shell's own
// statuses lie above), one blank, the text. nullopt for anything else.
std::optional<RequestAnswer> answer_of_line(std::string_view line);

// How asking the running copy went.
enum class AskOutcome {
    Answered,    // the running copy answered
    NotRunning,  // no copy of the program runs for this user (and display or session)
    NoAnswer,    // a copy runs but did not answer in time
};

// What a start that asked prints, and the status it ends with.
struct AskReport {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};
// What a start that sent `request` prints and ends with: the --status line and 0; "not running"
// and 3 with no copy; the running copy's reason on stderr and its status when it refused; 1 when
// it did not answer. nullopt when no copy runs and the request is --run: this start then becomes
// the copy that runs.
std::optional<AskReport> report_of(CommandLine::Request request, AskOutcome outcome,
                                   const RequestAnswer& answer);

}  // namespace pelmorand

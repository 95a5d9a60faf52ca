#pragma once

#include <string>
#include <vector>

namespace pelmorand {

// What the command line asks for.
struct CommandLine {
    // What a start asks of the running copy of the program (through the single-copy channel).
    enum class Request {
        None,    // bring the running copy's window to the front, or start the program
        Run,     // --run: start a run now, as RUN does; with no copy running, start one that runs
        Stop,    // --stop: end the run that is on
        Status,  // --status: print what the running copy does
        Quit,    // --quit: close the running copy without saving, as Exit does
    };
    enum class Action {
        Start,        // no arguments: start the program
        ShowHelp,     // --help or -h: print the help text and exit 0
        ShowVersion,  // --version or -V: print the version and exit 0
        Misused,      // anything else: the usage line on stderr and exit 2
    };
    Action action = Action::Start;
    std::string offending;  // the first argument that was not understood, for Misused
    Request request = Request::None;
};

// The word a request travels as on the single-copy channel ("run", "stop", "status", "quit");
// "" for None.
const char* request_word(CommandLine::Request request);

// Reads the arguments after the program name. --help wins over --version wherever they stand,
// and both over a request. At most one request: a second, different one is a misuse.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The short usage line, without a line end.
std::string usage_line();
// The text --help prints: the usage line, what the program does, where it keeps its files.
std::string help_text();
// The same for the Windows program: where it keeps its files there, and how to read its answers
// from Command Prompt and PowerShell.
std::string windows_help_text();
// The text --version prints: "pelmorand 2.1".
std::string version_text();

}  // namespace pelmorand

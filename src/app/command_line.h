#pragma once

#include <string>
#include <vector>

namespace pelmorand {

// What the command line asks for. The program takes no arguments beyond these two options.
struct CommandLine {
    enum class Action {
        Start,        // no arguments: start the program
        ShowHelp,     // --help or -h: print the help text and exit 0
        ShowVersion,  // --version or -V: print the version and exit 0
        Misused,      // anything else: the usage line on stderr and exit 2
    };
    Action action = Action::Start;
    std::string offending;  // the first argument that was not understood, for Misused
};

// Reads the arguments after the program name. --help wins over --version wherever they stand.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The short usage line, without a line end: "Usage: pelmorand [--help] [--version]".
std::string usage_line();
// The text --help prints: the usage line, what the program does, where it keeps its files.
std::string help_text();
// The text --version prints: "pelmorand 2.1".
std::string version_text();

}  // namespace pelmorand

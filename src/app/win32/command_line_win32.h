#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command/command_line.h"
#include "app/win32/command_pipe.h"

namespace pelmorand {

// The program's arguments after its name, as UTF-8.
std::vector<std::string> program_arguments();

// Does what the command line asks before the program starts: --help and --version print and
// end; anything not understood prints the usage and ends with 2; a request goes to the copy
// running in this session (see ask_running_copy) and ends with the status report_of gives, except
// --run with no copy running. Returns the status to end with, or nullopt to start the program
// (which runs at once when the request is --run).
std::optional<int> follow_command_line(const CommandLine& command_line,
                                       const std::optional<CopyChannel>& channel);

}  // namespace pelmorand

#pragma once

#include <string>

namespace pelmorand {

enum class StandardStream { Output, Error };

// Writes `text` (UTF-8) to the program's standard output or error. A windowed program has them
// only when its starter handed them over (a pipe, a file, or Wine's from a Unix shell); otherwise
// the text goes to the console of the program that started it (Command Prompt, PowerShell),
// attached for this. Nothing is written when there is neither.
void write_standard(StandardStream stream, const std::string& text);

}  // namespace pelmorand

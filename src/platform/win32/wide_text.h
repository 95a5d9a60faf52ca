#pragma once

#include <string>
#include <string_view>

namespace pelmorand {

// Texts are UTF-8 inside the program and UTF-16 at the Windows API.

// UTF-8 as UTF-16. Bytes that are not valid UTF-8 (a path written by an older Windows program
// into surf.ini, say) are read in the system's ANSI code page instead, so such files keep working.
std::wstring to_wide(std::string_view text);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

// One line for the debugger's output and stderr: "pelmorand.win32: <what> failed (error N: …)",
// with the system's text for GetLastError() at the time of the call.
void log_win32_failure(const char* what);

}  // namespace pelmorand

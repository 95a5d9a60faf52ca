#pragma once

namespace pelmorand {

// Gives the system back the memory the program holds but no longer uses, as a minimised window
// does on Windows: free heap pages return to the system, and the pages of the program's and its
// libraries' files (code and read-only data) leave its resident set; those it still runs come
// back on their next use, from the system's file cache. Best effort: on a system without the
// means it does nothing. Returns the bytes of file pages it asked the system to release.
unsigned long long trim_working_set();

}  // namespace pelmorand

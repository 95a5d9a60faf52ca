#pragma once

#include <string>

namespace pelmorand {

// The file this process runs from, as a full path (the target of `exe_link`, /proc/self/exe for
// the process itself); "" when it cannot be told: the link cannot be read, or the file there now
// is not the one running (replaced by an upgrade, or removed, since the start).
std::string running_program_file(const std::string& exe_link = "/proc/self/exe");

// What the start at login runs: the AppImage this process runs from, when `appimage` (APPIMAGE)
// names it, else `running_from`. An AppImage runs from a mount that changes at every start, so
// the image itself is started; APPIMAGE is taken only when the process runs from under `appdir`
// (APPDIR, the image's mount) and names a regular file, since a terminal started from an AppImage
// passes both on to every program started from it.
std::string login_start_program(const char* appimage, const char* appdir,
                                const std::string& running_from);

}  // namespace pelmorand

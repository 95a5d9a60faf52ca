#pragma once

#include <string>

namespace pelmorand {

// Where the program's own files (defaultlinks.txt, ger.tut) are read from: the folder of the
// executable when they lie beside it (a build folder, a copied program folder), else
// `<prefix>/share/pelmorand` for an executable installed as `<prefix>/bin/pelmorand` when that
// folder holds them. With neither, the executable's folder, so that messages name the file the
// program looked for there. Without a trailing separator.
std::string program_files_folder(const std::string& executable_folder);

// The file an installer puts beside the program to mark its folder as installed (the Windows
// installer does, into a folder under the user's own %LOCALAPPDATA% that the user may write).
inline constexpr const char* kInstalledMarkerName = "pelmorand-installed.txt";

// Whether `folder` belongs to an installed program: a system folder of executables (/usr/bin,
// /usr/local/bin, …), the `<prefix>/share/pelmorand` folder of an installed
// `<prefix>/bin/pelmorand`, or a folder holding kInstalledMarkerName. Such a folder never
// receives the user's files, even when the user (root, say) could write there, so that an
// uninstall or an upgrade never takes them.
bool is_installed_program_folder(const std::string& folder);

// Where the files the program writes (surf.ini, convert.txt, portal-grant) live.
struct UserFilesFolder {
    // Without a trailing separator. When `problem` is set, the folder that could not be used, for
    // messages ("" when there is not even a home folder to name one in).
    std::string path;
    std::string problem;  // why no folder of the user's own can be had; "" when `path` is usable
};

// The program folder when the user may write there, it is not an installed program's folder and
// (on POSIX systems) it is the user's own that no one else can write: a shared or world-writable
// folder such as /tmp never holds the user's files, since another user could put a surf.ini or a
// link there first. Else the user's configuration folder ($XDG_CONFIG_HOME/pelmorand, else
// ~/.config/pelmorand, the home folder from the password database when HOME is unset; on
// Windows %APPDATA%\Pelmorand), made 0700 when missing and refused when another user owns it or
// may write in it.
UserFilesFolder user_files_folder(const std::string& program_folder);

// user_files_folder's path: "" when there is none, which every write refuses.
std::string writable_data_folder(const std::string& program_folder);

// Whether a surf.ini in the program folder may be read as the user's: the folder can be written
// only by the user or the administrator (a file saved there before, or shipped beside an
// installed program), not by any other user.
bool program_folder_is_trusted(const std::string& program_folder);

}  // namespace pelmorand

#pragma once

#include <string>

namespace pelmorand {

// Where the program's own files (defaultlinks.txt, ger.tut) are read from: the folder of the
// executable when they lie beside it (a build folder, a copied program folder), else
// `<prefix>/share/pelmorand` for an executable installed as `<prefix>/bin/pelmorand` when that
// folder holds them. With neither, the executable's folder, so that messages name the file the
// program looked for there. Without a trailing separator.
std::string program_files_folder(const std::string& executable_folder);

// Whether `folder` belongs to an installed program: a system folder of executables (/usr/bin,
// /usr/local/bin, …) or the `<prefix>/share/pelmorand` folder of an installed
// `<prefix>/bin/pelmorand`. Such a folder never receives the user's files, even when the user
// (root, say) could write there.
bool is_installed_program_folder(const std::string& folder);

// Where the files the program writes (surf.ini, convert.txt) live: the program folder when it is
// writable and not an installed program's folder, else the user's configuration folder
// ($XDG_CONFIG_HOME/pelmorand, else ~/.config/pelmorand), created on demand. Without a trailing
// separator.
std::string writable_data_folder(const std::string& program_folder);

}  // namespace pelmorand

#pragma once

// The folders of a user's own on POSIX systems: the home folder and the folders under it where
// the program keeps the user's files, each checked to be the user's alone to write.

#include <optional>
#include <string>

namespace pelmorand {

// The user's home folder: $HOME when it is a full path, else the one the password database
// gives for the user; nullopt when neither does.
std::optional<std::string> home_folder();

// How closed to other users a folder of the user's files must be.
enum class FolderPrivacy {
    NoWriteByOthers,   // others may read it (settings), but only the user may change it
    NoAccessByOthers,  // others may not even enter it (the single copy's socket)
};

// Whether `folder` is a folder (a link to one counts as the folder it leads to) owned by the user
// that group and others may not write (nor enter, for NoAccessByOthers): no one else can put a
// file or a link there for the program to read or to write through. `problem` says why not.
bool is_users_own_folder(const std::string& folder, FolderPrivacy privacy, std::string& problem);

// `folder`, made first when it does not exist (with its missing parents, each 0700), when it is
// the user's own as is_users_own_folder checks; nullopt with the reason in `problem` otherwise.
// An existing folder is used as it is (one that others may read stays so) or refused, never
// changed: a folder another user made is not theirs to lose.
std::optional<std::string> users_own_folder(const std::string& folder, FolderPrivacy privacy,
                                            std::string& problem);

// Where the program's configuration folder is, made or not: $XDG_CONFIG_HOME/pelmorand, else
// <home>/.config/pelmorand; nullopt with the reason in `problem` when there is no home folder.
std::optional<std::string> config_folder_name(std::string& problem);

// The user's configuration folder itself, made or not: $XDG_CONFIG_HOME, else <home>/.config;
// nullopt with the reason in `problem` when there is no home folder.
std::optional<std::string> config_home_name(std::string& problem);

// Where the program's cache folder is, made or not: $XDG_CACHE_HOME/pelmorand, else
// <home>/.cache/pelmorand; nullopt with the reason in `problem` when there is no home folder.
std::optional<std::string> cache_folder_name(std::string& problem);

}  // namespace pelmorand

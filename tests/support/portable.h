#pragma once

// The few system calls the tests need, the same on POSIX systems and on Windows (where the
// Windows build's tests run, under Wine in our CI).

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace pelmorand::testing {

// A new, empty folder under the system's temporary folder, named `prefix` and a random part.
inline std::string make_temp_folder(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(random() % 1000000000ULL));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            return candidate.string();
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// The variable that names the folder above the program's configuration folder, and that
// folder's name: the user's files go to $XDG_CONFIG_HOME/pelmorand, or %APPDATA%\Pelmorand.
#ifdef _WIN32
inline constexpr const char* kConfigHomeVariable = "APPDATA";
inline constexpr const char* kConfigFolderName = "Pelmorand";
#else
inline constexpr const char* kConfigHomeVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kConfigFolderName = "pelmorand";
#endif

// A path written with '/' as the system spells it: '\\' between the parts on Windows.
inline std::string native(std::string path) {
#ifdef _WIN32
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
#endif
    return path;
}

// A pipe that nobody writes to, at `path` where the system has pipes in its file system (a read
// would wait for ever); on Windows a pipe name that no server offers. "" when it cannot be made.
inline std::string pipe_without_writer(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return "\\\\.\\pipe\\pelmorand-test-no-such-pipe";
#else
    return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
#endif
}

inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

}  // namespace pelmorand::testing

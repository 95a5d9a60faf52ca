#include "platform/data_folder.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>

#include "platform/win32/wide_text.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_folders.h"
#endif

namespace pelmorand {
namespace {
namespace fs = std::filesystem;

// The files an installation puts into <prefix>/share/pelmorand; either one marks the folder.
constexpr std::array kProgramFiles{"defaultlinks.txt", "ger.tut"};

// Folders of executables that a package or an administrator installs into.
constexpr std::array kSystemBinFolders{
    "/bin",       "/sbin",          "/usr/bin",        "/usr/sbin",
    "/usr/games", "/usr/local/bin", "/usr/local/sbin", "/usr/local/games"};

bool holds_program_files(const fs::path& folder) {
    std::error_code error;
    for (const char* name : kProgramFiles) {
        if (fs::is_regular_file(folder / name, error)) {
            return true;
        }
    }
    return false;
}

// The folder without "." and ".." steps and without a trailing separator, and with symbolic
// links resolved where it exists (/bin is a link to /usr/bin on most systems).
fs::path normal_form(const std::string& folder) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::path(folder), error);
    if (error) {
        resolved = fs::path(folder).lexically_normal();
    }
    if (!resolved.has_filename() && resolved.has_parent_path() &&
        resolved != resolved.root_path()) {
        resolved = resolved.parent_path();
    }
    return resolved;
}

bool is_system_bin_folder(const fs::path& folder) {
    for (const char* system : kSystemBinFolders) {
        if (folder == normal_form(system)) {
            return true;
        }
    }
    return false;
}

#ifdef _WIN32

// Whether a file can be made in the folder. The folder's read-only attribute says nothing on
// Windows (Program Files is kept from users by its access list), so the test makes a file.
bool can_write_in(const std::string& folder) {
    const std::wstring probe = to_wide(folder) + L"\\.pelmorand-write-test-" +
                               std::to_wstring(::GetCurrentProcessId());
    const HANDLE file =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

// %APPDATA%\Pelmorand (else the roaming application-data folder the shell knows), created on
// demand.
std::string appdata_folder() {
    fs::path base;
    const wchar_t* appdata = ::_wgetenv(L"APPDATA");
    if (appdata != nullptr && fs::path(appdata).is_absolute()) {
        base = appdata;
    } else {
        wchar_t* known = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known))) {
            base = known;
        } else {
            base = fs::temp_directory_path();
        }
        ::CoTaskMemFree(known);
    }
    const fs::path folder = base / L"Pelmorand";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return to_utf8(folder.wstring());
}

#else

// The user may make files there, and no one else can: a folder of the user's own.
bool can_write_in(const std::string& folder) {
    std::string ignored;
    return is_users_own_folder(folder, FolderPrivacy::NoWriteByOthers, ignored) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

#endif

// The installer's mark beside the program. The folder is UTF-8: on Windows it goes through the
// wide form, since a narrow path there is read in the ANSI code page.
bool has_installed_marker(const std::string& folder) {
    std::error_code error;
#ifdef _WIN32
    const fs::path marker = fs::path(to_wide(folder)) / kInstalledMarkerName;
#else
    const fs::path marker = fs::path(folder) / kInstalledMarkerName;
#endif
    return fs::is_regular_file(marker, error);
}

}  // namespace

std::string program_files_folder(const std::string& executable_folder) {
    const fs::path beside = executable_folder;
    if (holds_program_files(beside)) {
        return executable_folder;
    }
    const fs::path shared =
        (normal_form(executable_folder).parent_path() / "share" / "pelmorand").lexically_normal();
    if (holds_program_files(shared)) {
        return shared.string();
    }
    return executable_folder;
}

bool is_installed_program_folder(const std::string& folder) {
    const fs::path normal = normal_form(folder);
    if (is_system_bin_folder(normal)) {
        return true;
    }
    if (has_installed_marker(folder)) {
        return true;
    }
    // <prefix>/share/pelmorand, whose <prefix>/bin/pelmorand is the installed program.
    if (normal.filename() != "pelmorand" || normal.parent_path().filename() != "share") {
        return false;
    }
    std::error_code error;
    const fs::path program = normal.parent_path().parent_path() / "bin" / "pelmorand";
    return fs::is_regular_file(program, error);
}

UserFilesFolder user_files_folder(const std::string& program_folder) {
    if (!is_installed_program_folder(program_folder) && can_write_in(program_folder)) {
        return {program_folder, {}};
    }
#ifdef _WIN32
    return {appdata_folder(), {}};
#else
    UserFilesFolder result;
    if (std::optional<std::string> name = config_folder_name(result.problem)) {
        result.path = std::move(*name);
        users_own_folder(result.path, FolderPrivacy::NoWriteByOthers, result.problem);
    }
    return result;
#endif
}

std::string writable_data_folder(const std::string& program_folder) {
    UserFilesFolder folder = user_files_folder(program_folder);
    return folder.problem.empty() ? std::move(folder.path) : std::string();
}

bool program_folder_is_trusted(const std::string& program_folder) {
#ifdef _WIN32
    // The folder's access list decides who may write there, as for every other program's files.
    std::error_code error;
    return fs::is_directory(to_wide(program_folder), error);
#else
    struct stat info {};
    return ::stat(program_folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_uid == ::geteuid() || info.st_uid == 0) && (info.st_mode & 022) == 0;
#endif
}

}  // namespace pelmorand

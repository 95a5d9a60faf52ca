#include "platform/xdg_autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

namespace pelmorand {
namespace {
namespace fs = std::filesystem;

// An autostart entry is a few hundred bytes; one far larger is not ours and is read no further.
constexpr size_t kEntryReadLimit = 64 * 1024;

// The string escapes of a desktop entry's values, undone: \s \n \t \r \\.
std::string unescape_value(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            default: out += next; break;
        }
    }
    return out;
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// One argument of an Exec value, as desktop entries ask: first the quoting of an argument (inside
// double quotes '"', '`', '$' and '\' take a backslash), then the escapes of every string value,
// which a reader undoes before the quoting (each backslash doubled, control characters as
// escapes). A '%' would start a field code anywhere in the value, so it is doubled.
std::string exec_argument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            case '%': escaped += "%%"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

// The first argument of an Exec value as read (its string escapes undone): a double-quoted one
// with its backslash escapes undone, or the word up to the first blank; nullopt when the value
// starts with no program a launcher would run.
std::optional<std::string> first_exec_argument(std::string_view exec) {
    exec = trimmed(exec);
    if (exec.empty()) return std::nullopt;
    if (exec.front() != '"') {
        const std::string_view word = exec.substr(0, exec.find_first_of(" \t"));
        if (word.find_first_of("\"'\\%") != std::string_view::npos) return std::nullopt;
        return std::string(word);
    }
    std::string argument;
    for (size_t i = 1; i < exec.size(); ++i) {
        if (exec[i] == '"') return argument;
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        argument += exec[i];
    }
    return std::nullopt;  // no closing quote
}

// The file a launcher would run for `name`: a path as it is, a bare name through PATH.
std::string file_run_for(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 &&
           ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

bool exec_runs_program(const std::string& exec, const std::string& program) {
    if (program.empty()) return false;
    if (exec == unescape_value(desktop_entry_exec(program))) return true;  // as written for it
    const std::optional<std::string> first = first_exec_argument(exec);
    return first && !first->empty() &&
           (*first == program || same_file(file_run_for(*first), program));
}

std::string autostart_program_problem(const std::string& program) {
    if (program.empty() || program.front() != '/') {
        return "the program's own path cannot be told (was it replaced or moved since it "
               "started?); start the program again";
    }
    if (!is_valid_utf8(program)) {
        // Not shown: bytes that are not text would not read in a message either.
        return "the program's path is not UTF-8 text, which desktops cannot start at login; "
               "move the program to a folder whose path is UTF-8 text";
    }
    if (program.find('\\') != std::string::npos) {
        return "the program's path, " + program +
               ", holds a backslash, which systemd's autostart reads otherwise than other "
               "desktops; move the program to a folder without one";
    }
    return {};
}

std::string desktop_entry_exec(const std::string& program) {
    // A program path with '%' in it cannot stand first: GLib's launcher checks that the first
    // argument names a program before it undoes the doubled '%', and refuses the entry. The
    // shell then runs it, as its $0 and never as a command line.
    if (program.find('%') != std::string::npos) {
        return exec_argument("/bin/sh") + " -c " + exec_argument("exec \"$0\"") + " " +
               exec_argument(program);
    }
    return exec_argument(program);
}

AutostartEntryRead read_autostart_entry(const std::string& path) {
    AutostartEntryRead entry;
    const std::optional<std::string> bytes = read_file_start(path, kEntryReadLimit);
    if (!bytes) {
        return entry;
    }
    entry.present = true;
    bool hidden = false;
    bool switched_off = false;
    bool in_main_group = false;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!in_main_group || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string value = unescape_value(trimmed(line.substr(equals + 1)));
        if (key == "Exec") {
            entry.exec = value;
        } else if (key == "Hidden") {
            hidden = value == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            switched_off = value == "false";
        }
    }
    entry.starts = !hidden && !switched_off;
    return entry;
}

std::optional<std::string> XdgAutostart::entry_path(std::string& problem) {
    const std::optional<std::string> config = config_home_name(problem);
    if (!config) {
        return std::nullopt;
    }
    return (fs::path(*config) / "autostart" / kAutostartEntryName).string();
}

std::string XdgAutostart::entry_text(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pelmorand\n"
           "Comment=Keep an unattended computer looking busy\n"
           "Exec=" +
           desktop_entry_exec(program) +
           "\n"
           "Icon=org.pelmorand.Pelmorand\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostart::enabled() const {
    std::string no_path;
    const std::optional<std::string> path = entry_path(no_path);
    if (!path || !problem().empty()) return false;
    const AutostartEntryRead entry = read_autostart_entry(*path);
    return entry.starts && exec_runs_program(entry.exec, program_);
}

bool XdgAutostart::set_enabled(bool enabled, std::string& error) {
    const std::optional<std::string> path = entry_path(error);
    if (!path) {
        return false;
    }
    if (enabled && !problem().empty()) {
        error = problem();
        return false;
    }
    if (!enabled) {
        // Removing what is not there is no failure; a folder by the entry's name is not removed.
        std::error_code failure;
        if (fs::is_directory(fs::symlink_status(*path, failure))) {
            error = *path + " is a folder";
            return false;
        }
        if (::remove(path->c_str()) != 0 && errno != ENOENT) {
            error = "cannot remove " + *path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    // The desktop reads the entries of this folder at login and runs what they say: it must be
    // the user's alone to write.
    if (!users_own_folder(fs::path(*path).parent_path().string(), FolderPrivacy::NoWriteByOthers,
                          error)) {
        return false;
    }
    std::string why;
    // The user's alone whatever the umask: another user who could rewrite it would run their
    // program as this user at the next login.
    if (!replace_file_atomically(*path, entry_text(program_), &why, FileAccess::Private)) {
        error = "cannot write " + *path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace pelmorand

#include "platform/xdg_autostart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/file_io.h"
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

}  // namespace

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
    std::string problem;
    const std::optional<std::string> path = entry_path(problem);
    return path && read_autostart_entry(*path).starts;
}

bool XdgAutostart::set_enabled(bool enabled, std::string& error) {
    const std::optional<std::string> path = entry_path(error);
    if (!path) {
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
    if (!replace_file_atomically(*path, entry_text(program_), &why)) {
        error = "cannot write " + *path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace pelmorand

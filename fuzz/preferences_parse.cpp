// Fuzzes the pelmorand.ini reader with any bytes, and checks the writer against it: what the
// reader gives is written so that it reads back unchanged and every value readable, a file that
// already says the values is written byte for byte, and every line the program does not know
// (comments, other keys) is still there after a save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/preferences_file.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

// The lines of `bytes`, their line ends (LF, CR LF or a lone CR) removed.
std::vector<std::string> lines_of(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        lines.emplace_back(bytes.substr(start, end - start));
        start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// Whether `line` sets a key the program knows, as the reader takes it apart (an oracle of its
// own, so that a reader that took a foreign line for a key is caught).
bool names_a_key(std::string_view line, bool first) {
    static const char* const kKeys[] = {"keep_awake",   "stop_on_lock", "working_hours",
                                        "working_days", "working_from", "working_to",
                                        "tray_icon"};
    if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') {
        return false;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && blank(key.back())) key.remove_suffix(1);
    std::string lowered(key);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const char* known : kKeys) {
        if (lowered == known) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using pelmorand::Preferences;
    using pelmorand::PreferencesDocument;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const PreferencesDocument read = PreferencesDocument::parse(bytes);

    // The values as read, and the same values with every switch turned over.
    Preferences turned = read.values();
    turned.keep_awake = !turned.keep_awake;
    turned.stop_on_lock = !turned.stop_on_lock;
    turned.tray_icon = !turned.tray_icon;
    turned.working_hours.enabled = !turned.working_hours.enabled;
    for (const Preferences& values : {read.values(), turned}) {
        const std::string written = read.serialize(values);
        const PreferencesDocument again = PreferencesDocument::parse(written);
        check(again.values() == values);
        // Every value reads back; only a foreign line that is no key=value line stays a problem.
        for (const std::string& problem : again.problems()) {
            check(problem.find("is not a key=value line") != std::string::npos);
        }
        check(again.serialize(values) == written);
        // Each line of the file that no key of the program's reads is written as it was.
        const std::vector<std::string> written_lines = lines_of(written);
        size_t at = 0;
        bool first = true;
        for (const std::string& line : lines_of(bytes)) {
            if (names_a_key(line, std::exchange(first, false))) continue;
            while (at < written_lines.size() && written_lines[at] != line) ++at;
            check(at < written_lines.size());
            ++at;
        }
    }
    return 0;
}

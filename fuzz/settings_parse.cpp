// Fuzzes the surf.ini reader with any bytes, and checks the writer against it: what the reader
// gives is written so that it reads back unchanged, and any text survives a save and a restore
// (less the line breaks a text box cannot hold).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/surf_ini.h"

namespace {

size_t count_line_ends(const std::string& bytes) {
    size_t n = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) {
        ++n;
    }
    return n;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const pelmorand::SurfIni read = pelmorand::parse_surf_ini(bytes);
    const std::string written = pelmorand::format_surf_ini(read);
    check(count_line_ends(written) == pelmorand::SurfIni::kLines);
    check(pelmorand::parse_surf_ini(written) == read);

    // The same bytes as the text of a box, saved and restored.
    pelmorand::SurfIni ini;
    ini.list_path = std::string(bytes);
    ini.autorun_seconds = std::string(bytes.substr(0, bytes.size() / 2));
    std::string expected1 = ini.list_path;
    std::string expected2 = ini.autorun_seconds;
    for (std::string* text : {&expected1, &expected2}) {
        std::erase(*text, '\r');
        std::erase(*text, '\n');
    }
    const std::string file = pelmorand::format_surf_ini(ini);
    check(count_line_ends(file) == pelmorand::SurfIni::kLines);
    const pelmorand::SurfIni back = pelmorand::parse_surf_ini(file);
    check(back.list_path == expected1);
    check(back.autorun_seconds == expected2);
    check(back.breaks == ini.breaks && back.info_window_hidden == ini.info_window_hidden);
    return 0;
}

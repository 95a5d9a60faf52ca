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
#include "ui/settings_table.h"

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
    using namespace pelmorand;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto fields = settings_fields();

    const FieldValues read = parse_surf_ini(fields, bytes);
    const std::string written = format_surf_ini(fields, read);
    check(count_line_ends(written) == fields.size());
    check(parse_surf_ini(fields, written) == read);

    // The same bytes as the texts of two boxes, saved and restored.
    FieldValues values = default_values(fields);
    const size_t list_path = setting_row("list path");
    const size_t autorun = setting_row("autorun seconds");
    values[list_path] = std::string(bytes);
    values[autorun] = std::string(bytes.substr(0, bytes.size() / 2));
    std::string expected1 = std::get<std::string>(values[list_path]);
    std::string expected2 = std::get<std::string>(values[autorun]);
    for (std::string* text : {&expected1, &expected2}) {
        std::erase(*text, '\r');
        std::erase(*text, '\n');
    }
    const std::string file = format_surf_ini(fields, values);
    check(count_line_ends(file) == fields.size());
    FieldValues back = parse_surf_ini(fields, file);
    check(std::get<std::string>(back[list_path]) == expected1);
    check(std::get<std::string>(back[autorun]) == expected2);
    back[list_path] = values[list_path];
    back[autorun] = values[autorun];
    check(back == values);  // every other line read back as written
    return 0;
}

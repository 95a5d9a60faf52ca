#include "ui/help_window_model.h"

#include <cstdint>
#include <optional>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"

namespace pelmorand {
namespace {

// The help text is a few kilobytes; a file far larger is shown up to its last line within this.
constexpr size_t kHelpReadLimit = 4 * 1024 * 1024;

}  // namespace

void HelpWindowModel::load(const std::string& program_folder) {
    const std::optional<std::string> text =
        read_file_start(join_path(program_folder, kFileName), kHelpReadLimit);
    lines_ = text ? split_lines(*text) : std::vector<std::string>{};
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::string to_display_utf8(std::string_view text) {
    if (is_valid_utf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        // A byte the code page leaves undefined shows as the C1 control of the same value.
        const auto byte = static_cast<unsigned char>(c);
        append_utf8(out, windows1252_char(byte).value_or(byte));
    }
    return out;
}

}  // namespace pelmorand

#include "settings/surf_ini.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "links/read_item.h"

namespace pelmorand {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the reader would give the text back other than it stands: it ends an item at a comma,
// skips blanks in front of an item, drops them at its end, and takes a leading double quote for
// the start of a quoted item.
bool needs_quotes(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    return text.find(',') != std::string_view::npos || is_blank(text.front()) ||
           is_blank(text.back()) || text.front() == '"';
}

void append_number(std::string& out, int64_t value) {
    if (value < 0) {
        out += '-';
        // Negate in unsigned arithmetic so that the most negative value has digits too.
        out += std::to_string(0 - static_cast<uint64_t>(value));
    } else {
        out += ' ';
        out += std::to_string(value);
    }
    out += " \r\n";
}

void append_text(std::string& out, std::string_view text) {
    out += surf_ini_text_line(text);
    out += "\r\n";
}

template <typename Int>
Int clamp_to(int64_t value) {
    return static_cast<Int>(std::clamp<int64_t>(value, std::numeric_limits<Int>::min(),
                                                std::numeric_limits<Int>::max()));
}

// The items of the file in order. Once the bytes run out every later value keeps its default.
class Items {
public:
    explicit Items(std::string_view bytes) : reader_(bytes) {}

    bool text(std::string& field) {
        if (reader_.at_end()) {
            return false;
        }
        field = reader_.read_text();
        return true;
    }

    // An item that is not a whole number is consumed and leaves the field as it was, so the items
    // after it keep their places.
    template <typename Int>
    bool number(Int& field) {
        if (reader_.at_end()) {
            return false;
        }
        if (const std::optional<int64_t> value = reader_.read_number()) {
            field = clamp_to<Int>(*value);
        }
        return true;
    }

private:
    ItemReader reader_;
};

void read_items(Items& items, SurfIni& ini) {
    if (!items.text(ini.list_path) || !items.text(ini.link_interval) || !items.number(ini.list_source)) {
        return;
    }
    for (int i = 0; i < SurfIni::kSlots; ++i) {
        if (!items.number(ini.click_x[i]) || !items.number(ini.click_y[i]) ||
            !items.number(ini.click_active[i])) {
            return;
        }
    }
    for (int i = 0; i < SurfIni::kBreaks; ++i) {
        if (!items.number(ini.breaks[i])) {
            return;
        }
    }
    if (!items.number(ini.mover_enabled) || !items.number(ini.clicks_enabled) || !items.number(ini.autorun_disabled) ||
        !items.text(ini.autorun_seconds)) {
        return;
    }
    items.number(ini.info_window_hidden);
}

}  // namespace

std::string surf_ini_text_line(std::string_view text) {
    std::string line(text);
    // A text box holds a single line; a line break would move every later value, and the line
    // break pasted at the end of a path is the usual way one gets in.
    std::erase(line, '\r');
    std::erase(line, '\n');
    if (!needs_quotes(line)) {
        return line;
    }
    return quote_item(line);
}

std::string format_surf_ini(const SurfIni& ini) {
    std::string out;
    out.reserve(256 + ini.list_path.size() + ini.autorun_seconds.size() + ini.link_interval.size());
    append_text(out, ini.list_path);
    append_text(out, ini.link_interval);
    append_number(out, ini.list_source);
    for (int i = 0; i < SurfIni::kSlots; ++i) {
        append_number(out, ini.click_x[i]);
        append_number(out, ini.click_y[i]);
        append_number(out, ini.click_active[i]);
    }
    for (const int16_t value : ini.breaks) {
        append_number(out, value);
    }
    append_number(out, ini.mover_enabled);
    append_number(out, ini.clicks_enabled);
    append_number(out, ini.autorun_disabled);
    append_text(out, ini.autorun_seconds);
    append_number(out, ini.info_window_hidden);
    return out;
}

SurfIni parse_surf_ini(std::string_view bytes) {
    SurfIni ini;
    Items items(bytes);
    read_items(items, ini);
    // The mover and the clicks run only at 1; the autorun is off whenever the value is not 0.
    // Any other value shows as the state the program acts on.
    if (ini.mover_enabled != 0 && ini.mover_enabled != 1) ini.mover_enabled = 0;
    if (ini.clicks_enabled != 0 && ini.clicks_enabled != 1) ini.clicks_enabled = 0;
    if (ini.autorun_disabled != 0 && ini.autorun_disabled != 1) ini.autorun_disabled = 1;
    return ini;
}

}  // namespace pelmorand

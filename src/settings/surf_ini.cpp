#include "settings/surf_ini.h"

#include <algorithm>
#include <optional>

#include "links/read_item.h"

namespace pelmorand {
namespace {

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

FieldValue default_value(const FieldFormat& field) {
    if (field.kind == FieldKind::Text) {
        return std::string(field.default_text);
    }
    return field.default_number;
}

int64_t number_as_read(const FieldFormat& field, int64_t value) {
    const int64_t clamped = std::clamp(value, field.min, field.max);
    return clamped < field.valid_min || clamped > field.valid_max ? field.otherwise : clamped;
}

}  // namespace

std::string surf_ini_text_line(std::string_view text) {
    std::string line(text);
    // A text box holds a single line; a line break would move every later value, and the line
    // break pasted at the end of a path is the usual way one gets in.
    std::erase(line, '\r');
    std::erase(line, '\n');
    return item_as_written(line);
}

FieldValues default_values(std::span<const FieldFormat> fields) {
    FieldValues values;
    values.reserve(fields.size());
    for (const FieldFormat& field : fields) {
        values.push_back(default_value(field));
    }
    return values;
}

std::string format_surf_ini(std::span<const FieldFormat> fields, const FieldValues& values) {
    std::string out;
    out.reserve(256);
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldValue value = i < values.size() ? values[i] : default_value(fields[i]);
        if (fields[i].kind == FieldKind::Text) {
            const std::string* text = std::get_if<std::string>(&value);
            append_text(out, text != nullptr ? *text : fields[i].default_text);
        } else {
            const int64_t* number = std::get_if<int64_t>(&value);
            append_number(out, number != nullptr ? *number : fields[i].default_number);
        }
    }
    return out;
}

FieldValues parse_surf_ini(std::span<const FieldFormat> fields, std::string_view bytes,
                           bool* all_as_written) {
    FieldValues values = default_values(fields);
    ItemReader reader(bytes);
    size_t as_written = 0;
    // Once the bytes run out every later value keeps its default. An item that is not a whole
    // number is consumed and leaves its field as it was, so the items after it keep their places.
    for (size_t i = 0; i < fields.size() && !reader.at_end(); ++i) {
        if (fields[i].kind == FieldKind::Text) {
            values[i] = reader.read_text();
            ++as_written;
        } else if (const std::optional<int64_t> number = reader.read_number()) {
            values[i] = number_as_read(fields[i], *number);
            as_written += std::get<int64_t>(values[i]) == *number ? 1 : 0;
        }
    }
    if (all_as_written != nullptr) {
        *all_as_written = as_written == fields.size();
    }
    return values;
}

}  // namespace pelmorand

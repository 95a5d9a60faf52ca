#pragma once

#include <string>
#include <string_view>

#include "settings/surf_ini.h"
#include "ui/settings_table.h"

namespace pelmorand::testing {

// The values of surf.ini's lines, addressed by what each line holds: ini("click x", 0) = -3.
// Every line starts at its default.
struct Ini {
    FieldValues values = default_values(settings_fields());

    FieldValue& operator()(std::string_view name, int index = -1) {
        return values.at(setting_row(name, index));
    }
    const FieldValue& operator()(std::string_view name, int index = -1) const {
        return values.at(setting_row(name, index));
    }
    int64_t number(std::string_view name, int index = -1) const {
        return std::get<int64_t>((*this)(name, index));
    }
    bool operator==(const Ini&) const = default;
};

inline std::string format(const Ini& ini) {
    return format_surf_ini(settings_fields(), ini.values);
}

inline Ini parse(std::string_view bytes) {
    return {parse_surf_ini(settings_fields(), bytes)};
}

}  // namespace pelmorand::testing

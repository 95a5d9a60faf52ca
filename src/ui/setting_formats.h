#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "settings/surf_ini.h"

namespace pelmorand {

// The kinds of stored line a binding row declares, with the range its number is read into.
namespace setting_format_limits {
inline constexpr int64_t kInt16Min = std::numeric_limits<int16_t>::min();
inline constexpr int64_t kInt16Max = std::numeric_limits<int16_t>::max();
inline constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kAnyMin = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kAnyMax = std::numeric_limits<int64_t>::max();
}  // namespace setting_format_limits

constexpr FieldFormat text_field(std::string_view name, std::string_view default_text) {
    using namespace setting_format_limits;
    return {name, FieldKind::Text, default_text, 0, kAnyMin, kAnyMax, kAnyMin, kAnyMax, 0};
}

constexpr FieldFormat int16_field(std::string_view name, int64_t default_number) {
    using namespace setting_format_limits;
    return {name, FieldKind::Number, {}, default_number, kInt16Min, kInt16Max, kAnyMin, kAnyMax, 0};
}

constexpr FieldFormat int32_field(std::string_view name, int64_t default_number) {
    using namespace setting_format_limits;
    return {name, FieldKind::Number, {}, default_number, kInt32Min, kInt32Max, kAnyMin, kAnyMax, 0};
}

// A check box: values other than 0 and 1 show as the state the program acts on, `otherwise`.
constexpr FieldFormat check_field(std::string_view name, int64_t default_number,
                                  int64_t otherwise) {
    using namespace setting_format_limits;
    return {name, FieldKind::Number, {}, default_number, kInt16Min, kInt16Max, 0, 1, otherwise};
}

}  // namespace pelmorand

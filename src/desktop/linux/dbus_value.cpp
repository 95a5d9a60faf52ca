#include "desktop/linux/dbus_value.h"

namespace pelmorand {

std::optional<uint32_t> DBusValue::as_uint32() const {
    const auto* value = std::get_if<uint64_t>(&content);
    if (signature != "u" || value == nullptr || *value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*value);
}

std::optional<int32_t> DBusValue::as_int32() const {
    const auto* value = std::get_if<int64_t>(&content);
    if (signature != "i" || value == nullptr || *value < INT32_MIN || *value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

const std::string* DBusValue::as_string() const {
    if (signature != "s" && signature != "o") {
        return nullptr;
    }
    return std::get_if<std::string>(&content);
}

const std::vector<DBusValue>* DBusValue::members() const {
    return std::get_if<std::vector<DBusValue>>(&content);
}

}  // namespace pelmorand

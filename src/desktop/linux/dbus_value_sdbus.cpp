#include "desktop/linux/dbus_value_sdbus.h"

#include <string>
#include <utility>
#include <vector>

namespace pelmorand {
namespace {

// A basic value of type `type`, widened as DBusValue keeps it.
bool read_basic(sd_bus_message* message, char type, DBusValue& value) {
    union {
        uint8_t byte;
        int boolean;
        int16_t int16;
        uint16_t uint16;
        int32_t int32;
        uint32_t uint32;
        int64_t int64;
        uint64_t uint64;
        double real;
        const char* text;
        int fd;
    } raw{};
    if (sd_bus_message_read_basic(message, type, &raw) <= 0) {
        return false;
    }
    const std::string signature(1, type);
    switch (type) {
        case 'y': value = {signature, int64_t{raw.byte}}; return true;
        case 'b': value = {signature, uint64_t{raw.boolean != 0}}; return true;
        case 'n': value = {signature, int64_t{raw.int16}}; return true;
        case 'q': value = {signature, uint64_t{raw.uint16}}; return true;
        case 'i': value = {signature, int64_t{raw.int32}}; return true;
        case 'u': value = {signature, uint64_t{raw.uint32}}; return true;
        case 'x': value = {signature, int64_t{raw.int64}}; return true;
        case 't': value = {signature, uint64_t{raw.uint64}}; return true;
        case 'd': value = {signature, raw.real}; return true;
        case 's':
        case 'o':
        case 'g':
            value = {signature, std::string(raw.text != nullptr ? raw.text : "")};
            return true;
        case 'h': value = {signature, int64_t{-1}}; return true;  // the message keeps the fd
        default: return false;
    }
}

// The container of `type` whose members have the signature `contents`, member by member.
bool read_container(sd_bus_message* message, char type, const char* contents, DBusValue& value) {
    if (sd_bus_message_enter_container(message, type, contents) <= 0) {
        return false;
    }
    std::vector<DBusValue> members;
    for (;;) {
        const int at_end = sd_bus_message_at_end(message, false);
        if (at_end < 0) {
            return false;
        }
        if (at_end > 0) {
            break;
        }
        DBusValue member;
        if (!read_dbus_value(message, member)) {
            return false;
        }
        members.push_back(std::move(member));
    }
    if (sd_bus_message_exit_container(message) < 0) {
        return false;
    }
    const std::string inside(contents);
    std::string signature;
    switch (type) {
        case SD_BUS_TYPE_ARRAY: signature = "a" + inside; break;
        case SD_BUS_TYPE_STRUCT: signature = "(" + inside + ")"; break;
        case SD_BUS_TYPE_DICT_ENTRY: signature = "{" + inside + "}"; break;
        default: signature = "v"; break;
    }
    value = {std::move(signature), std::move(members)};
    return true;
}

}  // namespace

bool read_dbus_value(sd_bus_message* message, DBusValue& value) {
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(message, &type, &contents) <= 0) {
        return false;
    }
    if (contents == nullptr) {
        return read_basic(message, type, value);
    }
    return read_container(message, type, contents, value);
}

bool read_dbus_dict(sd_bus_message* message, DBusDict& dict) {
    DBusValue map;
    if (!read_dbus_value(message, map) || map.signature != "a{sv}") {
        return false;
    }
    for (DBusValue& entry : std::get<std::vector<DBusValue>>(map.content)) {
        auto& key_value = std::get<std::vector<DBusValue>>(entry.content);
        auto& variant = std::get<std::vector<DBusValue>>(key_value[1].content);
        dict[std::get<std::string>(key_value[0].content)] = std::move(variant.front());
    }
    return true;
}

}  // namespace pelmorand

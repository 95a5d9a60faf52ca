#pragma once

// Plain D-Bus values for the tests, each with the signature D-Bus would give it.
#include <string>
#include <utility>
#include <vector>

#include "desktop/linux/dbus_value.h"

namespace pelmorand::test {

inline DBusValue u32(uint32_t value) {
    return {"u", uint64_t{value}};
}
inline DBusValue i32(int32_t value) {
    return {"i", int64_t{value}};
}
inline DBusValue text(std::string value) {
    return {"s", std::move(value)};
}

inline DBusValue structure(std::vector<DBusValue> fields) {
    std::string signature = "(";
    for (const DBusValue& field : fields) {
        signature += field.signature;
    }
    return {signature + ")", std::move(fields)};
}

inline DBusValue array(const std::string& element_signature, std::vector<DBusValue> elements) {
    return {"a" + element_signature, std::move(elements)};
}

// An a{sv}.
inline DBusValue properties(std::vector<std::pair<std::string, DBusValue>> entries) {
    std::vector<DBusValue> members;
    for (auto& [key, value] : entries) {
        members.push_back(
            {"{sv}",
             std::vector<DBusValue>{text(key), {"v", std::vector<DBusValue>{std::move(value)}}}});
    }
    return {"a{sv}", std::move(members)};
}

// "streams" as a granted Start gives it: one monitor.
inline DBusValue one_stream(uint32_t node, ScreenRect monitor) {
    return array(
        "(ua{sv})",
        {structure(
            {u32(node), properties({{"position", structure({i32(monitor.x), i32(monitor.y)})},
                                    {"size", structure({i32(monitor.width), i32(monitor.height)})},
                                    {"source_type", u32(1)}})})});
}

// Start's results when the user shared a monitor and allowed the pointer.
inline DBusDict granted(uint32_t node = 42, ScreenRect monitor = {0, 0, 1280, 1024},
                        std::string token = "5f0c6a3e-granted") {
    DBusDict results{{"devices", u32(2)}, {"streams", one_stream(node, monitor)}};
    if (!token.empty()) {
        results["restore_token"] = text(std::move(token));
    }
    return results;
}

}  // namespace pelmorand::test

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pelmorand {

// A value as D-Bus carries it, apart from any D-Bus library: its complete signature and its
// content. Replies are turned into these by what they hold, so reading one never assumes a type
// the sender did not send; the code that uses a value checks its signature first.
struct DBusValue {
    std::string signature;  // "u", "s", "(ii)", "a(ua{sv})", "v", ...
    // Signed integers (y n i x h are widened) as int64_t, unsigned ones and booleans as uint64_t,
    // doubles, strings (s, o, g), or a container's members: a structure's fields, an array's
    // elements, a dictionary entry's key and value, a variant's one value.
    std::variant<int64_t, uint64_t, double, std::string, std::vector<DBusValue>> content;

    // The value when the signature is exactly that type; nullopt or nullptr otherwise.
    std::optional<uint32_t> as_uint32() const;
    std::optional<int32_t> as_int32() const;
    const std::string* as_string() const;  // "s" or "o"
    const std::vector<DBusValue>* members() const;
};

// The a{sv} that the portal's requests answer with: each key and the value its variant holds.
using DBusDict = std::map<std::string, DBusValue>;

}  // namespace pelmorand

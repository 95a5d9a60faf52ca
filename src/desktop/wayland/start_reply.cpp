#include "desktop/wayland/start_reply.h"

#include <optional>
#include <utility>

namespace pelmorand {
namespace {

// A "(ii)" structure, or nullopt for any other value.
std::optional<std::pair<int32_t, int32_t>> int_pair(const DBusValue& value) {
    const std::vector<DBusValue>* fields = value.members();
    if (value.signature != "(ii)" || fields == nullptr || fields->size() != 2) {
        return std::nullopt;
    }
    const std::optional<int32_t> first = (*fields)[0].as_int32();
    const std::optional<int32_t> second = (*fields)[1].as_int32();
    if (!first || !second) {
        return std::nullopt;
    }
    return std::make_pair(*first, *second);
}

// A token is written to a file of one line and handed back to the portal: printable ASCII only.
bool usable_token(const std::string& token) {
    if (token.size() > PortalStart::kMaxTokenBytes) {
        return false;
    }
    for (const char c : token) {
        if (c < '!' || c > '~') {
            return false;
        }
    }
    return true;
}

// The first stream of "streams": its node and its monitor, or nothing when any part of it is
// not of the documented type.
bool read_first_stream(const DBusValue& streams, PortalStart& start) {
    const std::vector<DBusValue>* list = streams.members();
    if (streams.signature != "a(ua{sv})" || list == nullptr || list->empty()) {
        return false;
    }
    const DBusValue& stream = list->front();
    const std::vector<DBusValue>* fields = stream.members();
    if (stream.signature != "(ua{sv})" || fields == nullptr || fields->size() != 2) {
        return false;
    }
    const std::optional<uint32_t> node = (*fields)[0].as_uint32();
    const std::vector<DBusValue>* properties = (*fields)[1].members();
    if (!node || (*fields)[1].signature != "a{sv}" || properties == nullptr) {
        return false;
    }
    ScreenRect monitor;
    for (const DBusValue& entry : *properties) {
        const std::vector<DBusValue>* key_value = entry.members();
        if (entry.signature != "{sv}" || key_value == nullptr || key_value->size() != 2) {
            return false;
        }
        const std::string* key = (*key_value)[0].signature == "s"
                                     ? std::get_if<std::string>(&(*key_value)[0].content)
                                     : nullptr;
        const std::vector<DBusValue>* boxed = (*key_value)[1].members();
        if (key == nullptr || (*key_value)[1].signature != "v" || boxed == nullptr ||
            boxed->size() != 1) {
            return false;
        }
        if (*key != "position" && *key != "size") {
            continue;  // other properties (source_type, id, mapping_id) are not used
        }
        const std::optional<std::pair<int32_t, int32_t>> pair = int_pair(boxed->front());
        if (!pair) {
            return false;
        }
        if (*key == "position") {
            monitor.x = pair->first;
            monitor.y = pair->second;
        } else {
            // A size that cannot be one is unknown: the stream's picture gives it later.
            monitor.width = pair->first > 0 ? pair->first : 0;
            monitor.height = pair->second > 0 ? pair->second : 0;
        }
    }
    start.stream_node = *node;
    start.monitor = monitor;
    return true;
}

}  // namespace

PortalStart decode_start_reply(const DBusDict& results) {
    PortalStart start;
    if (const auto devices = results.find("devices"); devices != results.end()) {
        start.devices = devices->second.as_uint32().value_or(0);
    }
    if (const auto token = results.find("restore_token"); token != results.end()) {
        const std::string* text = token->second.signature == "s"
                                      ? std::get_if<std::string>(&token->second.content)
                                      : nullptr;
        if (text != nullptr && usable_token(*text)) {
            start.restore_token = *text;
        }
    }
    if (const auto streams = results.find("streams"); streams != results.end()) {
        if (!read_first_stream(streams->second, start)) {
            start.stream_node = 0;
            start.monitor = {};
        }
    }
    return start;
}

}  // namespace pelmorand

// Fuzzes the reading of the desktop portal's Start answer: any shape of values (as D-Bus could
// carry them, the documented shape among them) is read without a crash, a monitor is taken only
// from values of the documented types, and whatever monitor comes out maps to pixels without
// overflow (the sanitizers watch the arithmetic).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/wayland/shared_monitor.h"
#include "desktop/wayland/start_reply.h"

namespace {

using pelmorand::DBusDict;
using pelmorand::DBusValue;

void check(bool holds) {
    if (!holds) std::abort();
}

// Takes the fuzzer's bytes one decision at a time; zeros once they run out.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }
    // A string: often a key the decoder looks for, else any bytes.
    std::string text() {
        static const char* const kKnown[] = {"position", "size", "source_type"};
        if (const uint8_t pick = byte(); pick % 2 == 0) return kKnown[pick / 2 % 3];
        std::string out;
        for (uint8_t n = byte() % 40; n > 0; --n) out.push_back(static_cast<char>(byte()));
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A signature from the bytes, the portal's own shapes likely among them.
std::string make_signature(Bytes& in, int depth) {
    static const char* const kBasic[] = {"u", "i", "s", "o", "b", "y", "x", "t", "d"};
    const uint8_t choice = in.byte() % (depth > 3 ? 9 : 15);
    if (choice < 9) return kBasic[choice];
    switch (choice) {
        case 9: return "(ii)";
        case 10: return "a(ua{sv})";
        case 11: return "a" + make_signature(in, depth + 1);
        case 12: return "v";
        case 13: return "a{s" + make_signature(in, depth + 1) + "}";
        default: {
            std::string fields;
            for (uint8_t n = 1 + in.byte() % 3; n > 0; --n) fields += make_signature(in, depth + 1);
            return "(" + fields + ")";
        }
    }
}

// The end of the complete type that starts at `at`.
size_t type_end(const std::string& signature, size_t at) {
    const char c = signature[at];
    if (c == 'a') return type_end(signature, at + 1);
    if (c == '(' || c == '{') {
        const char close = c == '(' ? ')' : '}';
        size_t next = at + 1;
        while (signature[next] != close) next = type_end(signature, next);
        return next + 1;
    }
    return at + 1;
}

DBusValue make_value(const std::string& signature, Bytes& in, int depth);

std::vector<DBusValue> make_members(const std::string& inner, Bytes& in, int depth) {
    std::vector<DBusValue> members;
    for (size_t at = 0; at < inner.size(); at = type_end(inner, at)) {
        members.push_back(make_value(inner.substr(at, type_end(inner, at) - at), in, depth + 1));
    }
    return members;
}

DBusValue make_value(const std::string& signature, Bytes& in, int depth) {
    switch (signature[0]) {
        case 'u':
        case 'b':
        case 't': return {signature, uint64_t{in.word()}};
        case 'i': return {signature, int64_t{static_cast<int32_t>(in.word())}};
        case 'y':
        case 'x': return {signature, int64_t{in.byte()}};
        case 'd': return {signature, static_cast<double>(static_cast<int32_t>(in.word()))};
        case 's':
        case 'o': return {signature, in.text()};
        case 'v': {
            const std::string inner = make_signature(in, depth + 1);
            return {"v", std::vector<DBusValue>{make_value(inner, in, depth + 1)}};
        }
        case 'a': {
            const std::string element = signature.substr(1);
            std::vector<DBusValue> elements;
            for (uint8_t n = depth > 4 ? 0 : in.byte() % 4; n > 0; --n) {
                elements.push_back(make_value(element, in, depth + 1));
            }
            return {signature, std::move(elements)};
        }
        default:  // a structure or a dictionary entry
            return {signature, make_members(signature.substr(1, signature.size() - 2), in, depth)};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pelmorand;
    Bytes in(data, size);
    static const char* const kKeys[] = {"devices", "streams", "restore_token", "other"};
    DBusDict results;
    for (uint8_t n = in.byte() % 5; n > 0; --n) {
        const std::string signature = make_signature(in, 0);
        results[kKeys[in.byte() % 4]] = make_value(signature, in, 0);
    }
    const PortalStart start = decode_start_reply(results);

    const auto streams = results.find("streams");
    if (start.stream_node != 0) {
        check(streams != results.end() && streams->second.signature == "a(ua{sv})");
    }
    check(start.monitor.width >= 0 && start.monitor.height >= 0);
    check(start.restore_token.size() <= PortalStart::kMaxTokenBytes);
    check(start.restore_token.find_first_of(" \r\n") == std::string::npos);

    // The monitor as the session maps it, with the stream's picture and reports from the bytes.
    SharedMonitor monitor{start.monitor, static_cast<int32_t>(in.word()),
                          static_cast<int32_t>(in.word())};
    monitor.physical();
    const ScreenPoint point =
        monitor.from_stream(static_cast<int32_t>(in.word()), static_cast<int32_t>(in.word()));
    monitor.to_stream(point);
    physical_point({start.monitor.x, start.monitor.y}, static_cast<int32_t>(in.word()),
                   static_cast<int32_t>(in.word()), monitor.scale());
    return 0;
}

// Values read from sd-bus messages by the types they carry: odd and nested shapes come out as
// what they are, with their complete signatures, and a dictionary is read only from an a{sv}.
#include "desktop/linux/dbus_value_sdbus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <functional>
#include <string>

namespace pelmorand {
namespace {

// A value as text, "signature=content", containers with their members in brackets.
std::string text_of(const DBusValue& value) {
    std::string out = value.signature + "=";
    if (const auto* number = std::get_if<int64_t>(&value.content)) {
        out += std::to_string(*number);
    } else if (const auto* number = std::get_if<uint64_t>(&value.content)) {
        out += std::to_string(*number) + "u";
    } else if (const auto* real = std::get_if<double>(&value.content)) {
        out += std::to_string(*real);
    } else if (const auto* text = std::get_if<std::string>(&value.content)) {
        out += "'" + *text + "'";
    } else {
        out += "[";
        const char* separator = "";
        for (const DBusValue& member : *value.members()) {
            out += separator + text_of(member);
            separator = " ";
        }
        out += "]";
    }
    return out;
}

// Messages are built on a connection that never reaches a bus: one end of a socket pair.
class DBusValueFromSdBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0);
        ASSERT_GE(sd_bus_new(&bus_), 0);
        ASSERT_GE(sd_bus_set_fd(bus_, ends_[0], ends_[0]), 0);
        ASSERT_GE(sd_bus_start(bus_), 0);
    }
    void TearDown() override {
        sd_bus_message_unref(message_);
        sd_bus_close_unref(bus_);  // closes ends_[0]
        ::close(ends_[1]);
    }
    // A sealed signal whose arguments `append` wrote, ready to be read from its start.
    sd_bus_message* message(const std::function<int(sd_bus_message*)>& append) {
        message_ = sd_bus_message_unref(message_);
        EXPECT_GE(sd_bus_message_new_signal(bus_, &message_, "/a", "org.example.A", "B"), 0);
        EXPECT_GE(append(message_), 0);
        EXPECT_GE(sd_bus_message_seal(message_, 1, 0), 0);
        EXPECT_GE(sd_bus_message_rewind(message_, true), 0);
        return message_;
    }

    int ends_[2] = {-1, -1};
    sd_bus* bus_ = nullptr;
    sd_bus_message* message_ = nullptr;
};

TEST_F(DBusValueFromSdBus, EveryShapeIsReadAsWhatItIs) {
    const struct {
        const char* name;
        std::function<int(sd_bus_message*)> append;
        const char* expected;
    } rows[] = {
        {"every basic type",
         [](sd_bus_message* m) {
             return sd_bus_message_append(m, "ybnqiuxtdsog", 200, 1, -3, 65535, -70000, 4000000000u,
                                          INT64_MIN, UINT64_MAX, 0.5, "s", "/o", "a{sv}");
         },
         "y=200 b=1u n=-3 q=65535u i=-70000 u=4000000000u x=-9223372036854775808 "
         "t=18446744073709551615u d=0.500000 s='s' o='/o' g='a{sv}'"},
        {"a structure of two integers",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "(ii)", 1920, 0); },
         "(ii)=[i=1920 i=0]"},
        {"an empty array", [](sd_bus_message* m) { return sd_bus_message_append(m, "ai", 0); },
         "ai=[]"},
        {"bytes", [](sd_bus_message* m) { return sd_bus_message_append(m, "ay", 2, 0, 255); },
         "ay=[y=0 y=255]"},
        {"a variant inside a variant",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "v", "v", "s", "deep"); },
         "v=[v=[s='deep']]"},
        {"a stream as Start gives it",
         [](sd_bus_message* m) {
             return sd_bus_message_append(m, "a(ua{sv})", 1, 57, 1, "position", "(ii)", -10, 20);
         },
         "a(ua{sv})=[(ua{sv})=[u=57u a{sv}=[{sv}=[s='position' v=[(ii)=[i=-10 i=20]]]]]]"},
        {"a dictionary of integers",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "a{ui}", 2, 1, -1, 2, -2); },
         "a{ui}=[{ui}=[u=1u i=-1] {ui}=[u=2u i=-2]]"},
        {"arrays nested three deep",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "aaai", 1, 1, 1, 7); },
         "aaai=[aai=[ai=[i=7]]]"},
    };
    for (const auto& row : rows) {
        sd_bus_message* m = message(row.append);
        std::string read;
        DBusValue value;
        while (read_dbus_value(m, value)) {
            read += (read.empty() ? "" : " ") + text_of(value);
        }
        EXPECT_EQ(read, row.expected) << row.name;
    }
}

TEST_F(DBusValueFromSdBus, AMessageAtItsEndGivesNoValueAndLeavesTheOldOne) {
    sd_bus_message* m = message([](sd_bus_message*) { return 0; });
    DBusValue value{"u", uint64_t{5}};
    EXPECT_FALSE(read_dbus_value(m, value));
    EXPECT_EQ(text_of(value), "u=5u");
}

TEST_F(DBusValueFromSdBus, ADictionaryIsReadOnlyFromAnArrayOfStringsToVariants) {
    sd_bus_message* m = message([](sd_bus_message* m) {
        return sd_bus_message_append(m, "a{sv}", 3, "devices", "u", 2u, "restore_token", "s", "tok",
                                     "nested", "v", "i", -4);
    });
    DBusDict dict;
    ASSERT_TRUE(read_dbus_dict(m, dict));
    ASSERT_EQ(dict.size(), 3u);
    EXPECT_EQ(dict["devices"].as_uint32(), 2u);
    EXPECT_EQ(*dict["restore_token"].as_string(), "tok");
    EXPECT_EQ(text_of(dict["nested"]), "v=[i=-4]");

    const struct {
        const char* name;
        std::function<int(sd_bus_message*)> append;
    } others[] = {
        {"a{ss}", [](sd_bus_message* m) { return sd_bus_message_append(m, "a{ss}", 1, "k", "v"); }},
        {"s", [](sd_bus_message* m) { return sd_bus_message_append(m, "s", "a{sv}"); }},
        {"nothing", [](sd_bus_message*) { return 0; }},
    };
    for (const auto& other : others) {
        DBusDict none;
        EXPECT_FALSE(read_dbus_dict(message(other.append), none)) << other.name;
        EXPECT_TRUE(none.empty()) << other.name;
    }
}

}  // namespace
}  // namespace pelmorand

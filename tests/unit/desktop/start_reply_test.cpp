#include "desktop/wayland/start_reply.h"

#include <gtest/gtest.h>

#include "tests/unit/desktop/dbus_values.h"

namespace pelmorand {
namespace {

using namespace pelmorand::test;

TEST(StartReplyTest, AGrantedStartGivesTheMonitorItsNodeAndTheToken) {
    const PortalStart start = decode_start_reply(granted(57, {1920, 0, 1440, 900}, "tok-1"));
    EXPECT_TRUE(start.pointer_allowed());
    EXPECT_EQ(start.stream_node, 57u);
    EXPECT_EQ(start.monitor, (ScreenRect{1920, 0, 1440, 900}));
    EXPECT_EQ(start.restore_token, "tok-1");
}

// Each row changes one value of a granted answer; the decoder reads a value only when it has
// the documented type, and a monitor only when every part of it does.
TEST(StartReplyTest, ValuesOfAnotherTypeCountAsMissing) {
    struct Row {
        const char* name;
        const char* key;
        DBusValue value;
        bool pointer;
        uint32_t node;
        ScreenRect monitor;
        std::string token;
    };
    const ScreenRect monitor{0, 0, 1280, 1024};
    const Row rows[] = {
        {"devices as a signed number", "devices", i32(2), false, 42, monitor, "5f0c6a3e-granted"},
        {"keyboard only", "devices", u32(1), false, 42, monitor, "5f0c6a3e-granted"},
        {"streams of nodes without properties a(u)",
         "streams",
         array("(u)", {structure({u32(42)})}),
         true,
         0,
         {},
         "5f0c6a3e-granted"},
        {"streams as numbers ai",
         "streams",
         array("i", {i32(42)}),
         true,
         0,
         {},
         "5f0c6a3e-granted"},
        {"streams as a plain number", "streams", u32(42), true, 0, {}, "5f0c6a3e-granted"},
        {"no stream at all", "streams", array("(ua{sv})", {}), true, 0, {}, "5f0c6a3e-granted"},
        {"position as two strings (ss)",
         "streams",
         array("(ua{sv})",
               {structure({u32(42), properties({{"position",
                                                 structure({text("-67065204"), text("0")})}})})}),
         true,
         0,
         {},
         "5f0c6a3e-granted"},
        {"size as one number",
         "streams",
         array("(ua{sv})", {structure({u32(42), properties({{"size", i32(1280)}})})}),
         true,
         0,
         {},
         "5f0c6a3e-granted"},
        {"a negative size is unknown",
         "streams",
         one_stream(42, {10, 20, -5, 600}),
         true,
         42,
         {10, 20, 0, 600},
         "5f0c6a3e-granted"},
        {"no position: the corner",
         "streams",
         array("(ua{sv})",
               {structure({u32(42), properties({{"size", structure({i32(800), i32(600)})}})})}),
         true,
         42,
         {0, 0, 800, 600},
         "5f0c6a3e-granted"},
        {"a token as a list", "restore_token", array("s", {text("a")}), true, 42, monitor, ""},
        {"a token over two lines", "restore_token", text("abc\nsecond"), true, 42, monitor, ""},
        {"a token with a blank", "restore_token", text("ab c"), true, 42, monitor, ""},
        {"a token too long to keep", "restore_token", text(std::string(2000, 'x')), true, 42,
         monitor, ""},
    };
    for (const Row& row : rows) {
        DBusDict results = granted();
        results[row.key] = row.value;
        const PortalStart start = decode_start_reply(results);
        EXPECT_EQ(start.pointer_allowed(), row.pointer) << row.name;
        EXPECT_EQ(start.stream_node, row.node) << row.name;
        EXPECT_EQ(start.monitor, row.monitor) << row.name;
        EXPECT_EQ(start.restore_token, row.token) << row.name;
    }
}

TEST(StartReplyTest, AnEmptyAnswerAllowsNothingAndSharesNothing) {
    const PortalStart start = decode_start_reply({});
    EXPECT_FALSE(start.pointer_allowed());
    EXPECT_EQ(start.stream_node, 0u);
    EXPECT_EQ(start.restore_token, "");
}

}  // namespace
}  // namespace pelmorand

#pragma once

#include <cstdint>
#include <string>

#include "desktop/linux/dbus_value.h"
#include "platform/geometry.h"

namespace pelmorand {

// What the remote-desktop portal's Start answered, as far as the program uses it. Every value is
// read only when its signature is the documented one; anything else counts as missing.
struct PortalStart {
    static constexpr uint32_t kPointerDevice = 2;
    static constexpr size_t kMaxTokenBytes = 1024;

    uint32_t devices = 0;       // the device types the user allowed (kPointerDevice among them?)
    uint32_t stream_node = 0;   // the shared monitor's PipeWire node; 0 when no monitor is usable
    ScreenRect monitor;         // that monitor in logical pixels; a size of 0 while unknown
    std::string restore_token;  // the grant to offer next time; "" when none or not a token

    bool pointer_allowed() const { return (devices & kPointerDevice) != 0; }
};

// Reads Start's results: "devices" (u), "restore_token" (s), "streams" (a(ua{sv})) of which the
// first stream is the monitor, with "position" and "size" ((ii) each, optional). A streams value
// of another signature, or a position or size of another signature, leaves no usable monitor.
PortalStart decode_start_reply(const DBusDict& results);

}  // namespace pelmorand

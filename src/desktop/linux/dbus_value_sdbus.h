#pragma once

#include <systemd/sd-bus.h>

#include "desktop/linux/dbus_value.h"

namespace pelmorand {

// The value `message` stands at, read by the type the message carries (a structure, array,
// dictionary or variant is walked member by member), and moves past it. False, with `value`
// left as it was, when the message is at its end or cannot be read. A file descriptor is not
// data: it reads as "h" with -1, the message keeps it.
bool read_dbus_value(sd_bus_message* message, DBusValue& value);
// An a{sv} at the message's current place, each key with the value its variant holds; false when
// the message holds anything else there (the message is then left at an undefined place).
bool read_dbus_dict(sd_bus_message* message, DBusDict& dict);

}  // namespace pelmorand

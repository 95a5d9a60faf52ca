#pragma once

#include <QVariant>
#include <QVariantMap>

#include "desktop/linux/dbus_value.h"

namespace pelmorand {

// A value Qt D-Bus received, as what it holds: a structure, array, dictionary or variant is
// walked by the types the message carries, so a reply of an unexpected shape is read as that
// shape (libdbus aborts the program when asked to read a type that is not there). A QVariant of
// no D-Bus type gives a value of signature "".
DBusValue dbus_value_from_qt(const QVariant& value);
// An a{sv} as Qt delivers it.
DBusDict dbus_dict_from_qt(const QVariantMap& map);

}  // namespace pelmorand

#!/usr/bin/python3
"""A stand-in for the desktop's tray on the session bus (org.kde.StatusNotifierWatcher).

It takes the items that register, as a desktop's tray does, and offers the tests a small
interface of its own on the same object, org.pelmorand.TestTray:
  Items() -> as                the items registered so far ("service/path")
  ToolTip() -> s               the last item's tooltip text, read from the item now
  ClickMenuEntry(s) -> b       clicks the visible, enabled entry with that label in the item's
                               menu (com.canonical.dbusmenu Event "clicked"); false if none
  MenuLabels() -> as           the labels of the visible entries of the item's menu
Run: status_notifier_watcher.py (with DBUS_SESSION_BUS_ADDRESS set); it serves until killed.
"""
import signal
import sys
import time

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
TEST = "org.pelmorand.TestTray"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPS = "org.freedesktop.DBus.Properties"
PATH = "/StatusNotifierWatcher"

XML = f"""<node>
 <interface name="{WATCHER}">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
 <interface name="{TEST}">
  <method name="Items"><arg type="as" direction="out"/></method>
  <method name="ToolTip"><arg type="s" direction="out"/></method>
  <method name="MenuLabels"><arg type="as" direction="out"/></method>
  <method name="ClickMenuEntry"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
 </interface>
</node>"""


class Tray:
    def __init__(self, connection):
        self.connection = connection
        self.items = []  # (service, path)

    def call(self, service, path, interface, method, parameters, reply_type):
        return self.connection.call_sync(service, path, interface, method, parameters,
                                         GLib.VariantType(reply_type),
                                         Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def item_property(self, name):
        if not self.items:
            raise RuntimeError("no item has registered")
        service, path = self.items[-1]
        (value,) = self.call(service, path, PROPS, "Get", GLib.Variant("(ss)", (ITEM, name)),
                             "(v)")
        return service, value

    def menu(self):
        service, menu_path = self.item_property("Menu")
        _, layout = self.call(service, menu_path, MENU, "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        entries = []

        def walk(node):
            entry_id, props, children = node
            entries.append((entry_id, props))
            for child in children:
                walk(child)

        walk(layout)
        return service, menu_path, entries

    @staticmethod
    def shown(props):
        return props.get("visible", True) and props.get("type", "standard") != "separator"

    def method(self, sender, method, parameters):
        """The reply of a method call, as a GLib.Variant (None for no reply values)."""
        if method == "RegisterStatusNotifierItem":
            (service,) = parameters
            # An item names itself by its bus name or by its object path (then by the sender).
            entry = (sender, service) if service.startswith("/") else (service,
                                                                      "/StatusNotifierItem")
            self.items.append(entry)
            self.connection.emit_signal(None, PATH, WATCHER, "StatusNotifierItemRegistered",
                                        GLib.Variant("(s)", (entry[0] + entry[1],)))
            return None
        if method == "RegisterStatusNotifierHost":
            return None
        if method == "Items":
            return GLib.Variant("(as)", ([s + p for s, p in self.items],))
        if method == "ToolTip":
            # (icon name, icon pixmaps, title, text): the item may put its words in either text.
            _, (_, _, title, text) = self.item_property("ToolTip")
            return GLib.Variant("(s)", (title or text,))
        if method == "MenuLabels":
            _, _, entries = self.menu()
            return GLib.Variant("(as)", ([p.get("label", "") for i, p in entries
                                          if i != 0 and self.shown(p)],))
        if method == "ClickMenuEntry":
            (label,) = parameters
            service, menu_path, entries = self.menu()
            for entry_id, props in entries:
                if (entry_id != 0 and self.shown(props) and props.get("enabled", True)
                        and props.get("label", "").replace("_", "") == label):
                    self.call(service, menu_path, MENU, "AboutToShow",
                              GLib.Variant("(i)", (0,)), "(b)")
                    self.call(service, menu_path, MENU, "Event",
                              GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0),
                                                      int(time.time()) & 0xffffffff)), "()")
                    return GLib.Variant("(b)", (True,))
            return GLib.Variant("(b)", (False,))
        raise RuntimeError("no method " + method)

    def property(self, name):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", [s + p for s, p in self.items]),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[name]


def main():
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    tray = Tray(connection)
    loop = GLib.MainLoop()

    def called(_connection, sender, _path, _interface, method, parameters, invocation):
        try:
            invocation.return_value(tray.method(sender, method, parameters.unpack()))
        except Exception as error:  # the test reads the failure as a failed call
            invocation.return_dbus_error("org.pelmorand.TestTray.Failed", str(error))

    def get_property(_connection, _sender, _path, _interface, name):
        return tray.property(name)

    for interface in Gio.DBusNodeInfo.new_for_xml(XML).interfaces:
        connection.register_object(PATH, interface, called, get_property, None)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit())
    Gio.bus_own_name_on_connection(connection, WATCHER, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   None, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    sys.exit(main())

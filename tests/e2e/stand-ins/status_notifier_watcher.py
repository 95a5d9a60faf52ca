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
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
TEST = "org.pelmorand.TestTray"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPS = "org.freedesktop.DBus.Properties"

INTROSPECTION = f"""<node>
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
 <interface name="{PROPS}">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
   <arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
 </interface>
 <interface name="{TEST}">
  <method name="Items"><arg type="as" direction="out"/></method>
  <method name="ToolTip"><arg type="s" direction="out"/></method>
  <method name="MenuLabels"><arg type="as" direction="out"/></method>
  <method name="ClickMenuEntry"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []  # (service, path)

    # --- The watcher, as a desktop's tray offers it
    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names itself by its bus name or by its object path (then the sender is its name).
        if service.startswith("/"):
            entry = (sender, service)
        else:
            entry = (service, "/StatusNotifierItem")
        self.items.append(entry)
        self.StatusNotifierItemRegistered(entry[0] + entry[1])

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def _properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(
                [s + p for s, p in self.items], signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self._properties()[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self._properties() if interface == WATCHER else {}

    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    # --- What the tests ask
    def _item(self):
        if not self.items:
            raise dbus.exceptions.DBusException("no item has registered",
                                                name="org.pelmorand.TestTray.NoItem")
        service, path = self.items[-1]
        return self.bus.get_object(service, path, introspect=False), service

    def _menu(self):
        item, service = self._item()
        menu_path = item.Get(ITEM, "Menu", dbus_interface=PROPS)
        menu = self.bus.get_object(service, menu_path, introspect=False)
        _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
        entries = []

        def walk(node):
            entry_id, props, children = node
            entries.append((int(entry_id), dict(props)))
            for child in children:
                walk(child)

        walk(layout)
        return menu, entries

    @dbus.service.method(TEST, out_signature="as")
    def Items(self):
        return [s + p for s, p in self.items]

    @dbus.service.method(TEST, out_signature="s")
    def ToolTip(self):
        item, _ = self._item()
        # (icon name, icon pixmaps, title, text): the item may put its words in either text.
        _, _, title, text = item.Get(ITEM, "ToolTip", dbus_interface=PROPS)
        return str(title) if title else str(text)

    @staticmethod
    def _shown(props):
        return bool(props.get("visible", True)) and props.get("type", "standard") != "separator"

    @dbus.service.method(TEST, out_signature="as")
    def MenuLabels(self):
        _, entries = self._menu()
        return [str(p.get("label", "")) for i, p in entries if i != 0 and self._shown(p)]

    @dbus.service.method(TEST, in_signature="s", out_signature="b")
    def ClickMenuEntry(self, label):
        menu, entries = self._menu()
        for entry_id, props in entries:
            if (entry_id != 0 and self._shown(props) and bool(props.get("enabled", True))
                    and str(props.get("label", "")).replace("_", "") == label):
                menu.AboutToShow(0, dbus_interface=MENU)
                menu.Event(entry_id, "clicked", dbus.Int32(0, variant_level=1),
                           dbus.UInt32(int(time.time())), dbus_interface=MENU)
                return True
        return False


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, watcher


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""A stand-in for a desktop's org.freedesktop.ScreenSaver service, for the end-to-end tests.

Starts a private session bus of its own, owns the service's name there and prints the bus's
address on a line of its own once it is ready. Every call it receives is written to the log
file given as its argument, a line each ("Inhibit <application> <cookie>", "UnInhibit
<cookie>", "GetActive"). SIGUSR1 emits ActiveChanged(true), as a desktop does when the screen
locks; SIGUSR2 emits ActiveChanged(false). SIGTERM ends it and its bus.
"""
import os
import signal
import subprocess
import sys

from gi.repository import Gio, GLib

INTERFACE = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"
XML = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>
"""


def main():
    log = open(sys.argv[1], "a", buffering=1)
    bus_daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
        stdout=subprocess.PIPE, text=True)
    address = bus_daemon.stdout.readline().strip()
    loop = GLib.MainLoop()
    state = {"active": False, "next_cookie": 41}

    connection = Gio.DBusConnection.new_for_address_sync(
        address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def called(_connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "Inhibit":
            state["next_cookie"] += 1
            cookie = state["next_cookie"]
            log.write("Inhibit %s %d\n" % (parameters[0], cookie))
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        elif method == "UnInhibit":
            log.write("UnInhibit %d\n" % parameters[0])
            invocation.return_value(None)
        elif method == "GetActive":
            log.write("GetActive\n")
            invocation.return_value(GLib.Variant("(b)", (state["active"],)))

    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object(PATH, info, called, None, None)

    def emit(active):
        state["active"] = active
        connection.emit_signal(None, PATH, INTERFACE, "ActiveChanged",
                               GLib.Variant("(b)", (active,)))
        log.write("ActiveChanged %s\n" % ("true" if active else "false"))
        return GLib.SOURCE_CONTINUE

    def end():
        loop.quit()
        return GLib.SOURCE_REMOVE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, emit, True)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, emit, False)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, end)

    def owned(*_):
        print(address, flush=True)

    Gio.bus_own_name_on_connection(connection, INTERFACE, Gio.BusNameOwnerFlags.NONE, owned, None)
    try:
        loop.run()
    finally:
        bus_daemon.terminate()
        bus_daemon.wait()


if __name__ == "__main__":
    main()

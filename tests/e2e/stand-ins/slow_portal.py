#!/usr/bin/python3
"""A slow stand-in for the desktop portal (org.freedesktop.portal.Desktop), for the end-to-end tests.

It owns the portal's name on the private session bus it is started on (DBUS_SESSION_BUS_ADDRESS)
and answers the questions a program asks at start (the ScreenCast and RemoteDesktop properties,
and org.gnome.Mutter.IdleMonitor.GetIdletime, which it also owns there) only a while after the
first of them came, or never: a portal that is slow to start, or hung. Once awake it answers at
once, and serves a run's portal session without any dialog, backed by the real desktop's own
remote-desktop and screencast services (org.gnome.Mutter.RemoteDesktop and .ScreenCast on the
desktop's bus), so that the program's moves and clicks reach the compositor and its stream
carries the pointer as metadata.

It also owns org.a11y.Bus there and hands out the desktop's accessibility bus, so the program's
windows can still be read and pressed by a screen reader.

Every event is written to the log file as a line "<seconds> <event>", where the seconds are
CLOCK_MONOTONIC's (std::chrono::steady_clock's on Linux):
  asked <interface>.<name>        a start-up question came
  answered <interface>.<name>     and was answered
  RemoteDesktop.CreateSession     (and every other portal method by its name)
  Session.Close                   the program closed its session
Run: slow_portal.py LOG DELAY_SECONDS|never DESKTOP_BUS_ADDRESS; it serves until SIGTERM.
"""
import os
import signal
import socket
import sys
import time

from gi.repository import Gio, GLib

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
REMOTE_DESKTOP = "org.freedesktop.portal.RemoteDesktop"
SCREEN_CAST = "org.freedesktop.portal.ScreenCast"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"
IDLE = "org.gnome.Mutter.IdleMonitor"
IDLE_PATH = "/org/gnome/Mutter/IdleMonitor/Core"
A11Y = "org.a11y.Bus"
A11Y_PATH = "/org/a11y/bus"
MUTTER_REMOTE = "org.gnome.Mutter.RemoteDesktop"
MUTTER_CAST = "org.gnome.Mutter.ScreenCast"

POINTER = 2
MONITOR = 1
CURSOR_HIDDEN, CURSOR_EMBEDDED, CURSOR_METADATA = 1, 2, 4

PORTAL_XML = f"""<node>
 <interface name="{REMOTE_DESKTOP}">
  <method name="CreateSession">
   <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="SelectDevices">
   <arg type="o" direction="in"/><arg type="a{{sv}}" direction="in"/>
   <arg type="o" direction="out"/></method>
  <method name="Start">
   <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{{sv}}" direction="in"/>
   <arg type="o" direction="out"/></method>
  <method name="NotifyPointerMotion">
   <arg type="o" direction="in"/><arg type="a{{sv}}" direction="in"/>
   <arg type="d" direction="in"/><arg type="d" direction="in"/></method>
  <method name="NotifyPointerMotionAbsolute">
   <arg type="o" direction="in"/><arg type="a{{sv}}" direction="in"/><arg type="u" direction="in"/>
   <arg type="d" direction="in"/><arg type="d" direction="in"/></method>
  <method name="NotifyPointerButton">
   <arg type="o" direction="in"/><arg type="a{{sv}}" direction="in"/>
   <arg type="i" direction="in"/><arg type="u" direction="in"/></method>
 </interface>
 <interface name="{SCREEN_CAST}">
  <method name="SelectSources">
   <arg type="o" direction="in"/><arg type="a{{sv}}" direction="in"/>
   <arg type="o" direction="out"/></method>
  <method name="OpenPipeWireRemote">
   <arg type="o" direction="in"/><arg type="a{{sv}}" direction="in"/>
   <arg type="h" direction="out"/></method>
 </interface>
 <interface name="{PROPERTIES}">
  <method name="Get">
   <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
  </method>
  <method name="GetAll">
   <arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
 </interface>
</node>"""

SESSION_XML = f"""<node><interface name="{SESSION}">
 <method name="Close"/><signal name="Closed"><arg type="a{{sv}}"/></signal>
</interface></node>"""

IDLE_XML = f"""<node><interface name="{IDLE}">
 <method name="GetIdletime"><arg type="t" direction="out"/></method>
</interface></node>"""

A11Y_XML = f"""<node><interface name="{A11Y}">
 <method name="GetAddress"><arg type="s" direction="out"/></method>
</interface></node>"""

# What a GNOME desktop's portal offers (version 1 of RemoteDesktop, as on GNOME 43).
PORTAL_PROPERTIES = {
    SCREEN_CAST: {
        "AvailableCursorModes": GLib.Variant("u", CURSOR_HIDDEN | CURSOR_EMBEDDED | CURSOR_METADATA),
        "AvailableSourceTypes": GLib.Variant("u", MONITOR),
        "version": GLib.Variant("u", 4),
    },
    REMOTE_DESKTOP: {
        "AvailableDeviceTypes": GLib.Variant("u", 7),
        "version": GLib.Variant("u", 1),
    },
}


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1)

    def __call__(self, event):
        self.file.write("%.3f %s\n" % (time.monotonic(), event))


class StartUpQuestions:
    """Holds the questions of a program's start until the portal is awake: `delay` seconds after
    the first of them came, or never (delay None)."""

    def __init__(self, log, delay):
        self.log = log
        self.delay = delay
        self.awake_at = None  # monotonic seconds, once the first question came

    def answer(self, what, invocation, value):
        self.log("asked " + what)
        now = time.monotonic()
        if self.awake_at is None and self.delay is not None:
            self.awake_at = now + self.delay
        if self.delay is None:
            held.append(invocation)  # never answered: the caller's own time-out ends the wait
            return

        def reply():
            self.log("answered " + what)
            invocation.return_value(value)
            return GLib.SOURCE_REMOVE

        if now >= self.awake_at:
            reply()
        else:
            GLib.timeout_add(int((self.awake_at - now) * 1000) + 1, reply)


held = []  # invocations deliberately left unanswered, kept alive


class Desktop:
    """The real desktop's own remote-desktop and screencast services, which back a portal
    session without any dialog."""

    def __init__(self, address):
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, name, path, interface, method, parameters=None, reply_type=None):
        reply = self.bus.call_sync(name, path, interface, method, parameters,
                                   GLib.VariantType(reply_type) if reply_type else None,
                                   Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack() if reply is not None else ()

    def property(self, name, path, interface, prop):
        (value,) = self.call(name, path, PROPERTIES, "Get",
                             GLib.Variant("(ss)", (interface, prop)), "(v)")
        return value


class PortalSession:
    """One RemoteDesktop session of the portal, with the desktop's sessions behind it."""

    def __init__(self, portal, path):
        self.portal = portal
        self.path = path
        self.remote = None  # Mutter's remote-desktop session
        self.stream = None  # Mutter's screencast stream
        self.node = 0
        self.registration = portal.bus.register_object(
            path, Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0], self.called, None, None)

    def called(self, _bus, _sender, _path, _interface, method, _parameters, invocation):
        self.portal.log("Session." + method)
        invocation.return_value(None)
        self.close()

    def start(self, done):
        """Opens the desktop's sessions and calls done(results) once the stream is on PipeWire."""
        desktop = self.portal.desktop
        (self.remote,) = desktop.call(MUTTER_REMOTE, "/org/gnome/Mutter/RemoteDesktop",
                                      MUTTER_REMOTE, "CreateSession", None, "(o)")
        session_id = desktop.property(MUTTER_REMOTE, self.remote, MUTTER_REMOTE + ".Session",
                                      "SessionId")
        (cast,) = desktop.call(MUTTER_CAST, "/org/gnome/Mutter/ScreenCast", MUTTER_CAST,
                               "CreateSession",
                               GLib.Variant("(a{sv})", ({
                                   "remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                               "(o)")
        # "" is the primary monitor; cursor mode 2 carries the pointer as metadata.
        (self.stream,) = desktop.call(MUTTER_CAST, cast, MUTTER_CAST + ".Session", "RecordMonitor",
                                      GLib.Variant("(sa{sv})",
                                                   ("", {"cursor-mode": GLib.Variant("u", 2)})),
                                      "(o)")

        def added(_bus, _sender, _path, _interface, _signal, parameters):
            (self.node,) = parameters.unpack()
            desktop.bus.signal_unsubscribe(subscription)
            stream = desktop.property(MUTTER_CAST, self.stream, MUTTER_CAST + ".Stream",
                                      "Parameters")
            position = stream.get("position", (0, 0))
            size = stream.get("size", (0, 0))
            done({
                "devices": GLib.Variant("u", POINTER),
                "streams": GLib.Variant("a(ua{sv})", [(self.node, {
                    "position": GLib.Variant("(ii)", position),
                    "size": GLib.Variant("(ii)", size),
                    "source_type": GLib.Variant("u", MONITOR),
                })]),
            })

        subscription = desktop.bus.signal_subscribe(
            MUTTER_CAST, MUTTER_CAST + ".Stream", "PipeWireStreamAdded", self.stream, None,
            Gio.DBusSignalFlags.NONE, added)
        desktop.call(MUTTER_REMOTE, self.remote, MUTTER_REMOTE + ".Session", "Start")

    def pointer(self, method, parameters):
        if self.remote is None:
            return
        if method == "NotifyPointerMotionAbsolute":
            _, _, _, x, y = parameters
            arguments = GLib.Variant("(sdd)", (self.stream, x, y))
        elif method == "NotifyPointerMotion":
            _, _, dx, dy = parameters
            method = "NotifyPointerMotionRelative"
            arguments = GLib.Variant("(dd)", (dx, dy))
        else:
            _, _, button, state = parameters
            arguments = GLib.Variant("(ib)", (button, state != 0))
        self.portal.desktop.call(MUTTER_REMOTE, self.remote, MUTTER_REMOTE + ".Session", method,
                                 arguments)

    def close(self):
        if self.remote is not None:
            try:
                self.portal.desktop.call(MUTTER_REMOTE, self.remote, MUTTER_REMOTE + ".Session",
                                         "Stop")
            except GLib.Error:
                pass  # the desktop ended it already
            self.remote = None
        if self.registration:
            self.portal.bus.unregister_object(self.registration)
            self.registration = 0
        self.portal.sessions.pop(self.path, None)


class Portal:
    def __init__(self, bus, log, delay, desktop):
        self.bus = bus
        self.log = log
        self.questions = StartUpQuestions(log, delay)
        self.desktop = desktop
        self.sessions = {}
        for info in Gio.DBusNodeInfo.new_for_xml(PORTAL_XML).interfaces:
            bus.register_object(PORTAL_PATH, info, self.called, None, None)
        bus.register_object(IDLE_PATH, Gio.DBusNodeInfo.new_for_xml(IDLE_XML).interfaces[0],
                            self.idle_time_asked, None, None)
        bus.register_object(A11Y_PATH, Gio.DBusNodeInfo.new_for_xml(A11Y_XML).interfaces[0],
                            self.accessibility_asked, None, None)

    def idle_time_asked(self, _bus, _sender, _path, _interface, _method, _parameters, invocation):
        # The desktop's own idle time: the program's autorun counts from the session's input.
        (idle,) = self.desktop.call(IDLE, IDLE_PATH, IDLE, "GetIdletime", None, "(t)")
        self.questions.answer(IDLE + ".GetIdletime", invocation, GLib.Variant("(t)", (idle,)))

    def accessibility_asked(self, _bus, _sender, _path, _interface, _method, _parameters,
                            invocation):
        (address,) = self.desktop.call(A11Y, A11Y_PATH, A11Y, "GetAddress", None, "(s)")
        invocation.return_value(GLib.Variant("(s)", (address,)))

    def called(self, _bus, sender, _path, interface, method, parameters, invocation):
        arguments = parameters.unpack()
        if interface == PROPERTIES:
            self.property_asked(method, arguments, invocation)
            return
        self.log(interface.rsplit(".", 1)[1] + "." + method)
        if method.startswith("NotifyPointer"):
            session = self.sessions.get(arguments[0])
            if session is not None:
                session.pointer(method, arguments)
            invocation.return_value(None)
            return
        if method == "OpenPipeWireRemote":
            self.open_remote(invocation)
            return
        options = arguments[-1]
        # The request's path names the caller and the caller's token, as the portal documents.
        caller = sender[1:].replace(".", "_")
        request = "%s/request/%s/%s" % (PORTAL_PATH, caller, options.get("handle_token", "t"))
        invocation.return_value(GLib.Variant("(o)", (request,)))
        if method == "CreateSession":
            path = "%s/session/%s/%s" % (PORTAL_PATH, caller,
                                         options.get("session_handle_token", "s"))
            self.sessions[path] = PortalSession(self, path)
            self.respond(sender, request, {"session_handle": GLib.Variant("s", path)})
        elif method in ("SelectDevices", "SelectSources"):
            self.respond(sender, request, {})
        elif method == "Start":
            session = self.sessions.get(arguments[0])
            if session is None:
                self.respond(sender, request, {}, 2)
                return
            session.start(lambda results: self.respond(sender, request, results))

    def respond(self, sender, request, results, response=0):
        def emit():
            self.bus.emit_signal(sender, request, REQUEST, "Response",
                                 GLib.Variant("(ua{sv})", (response, results)))
            return GLib.SOURCE_REMOVE

        # After the call's reply, as the portal sends it.
        GLib.idle_add(emit)

    def open_remote(self, invocation):
        runtime = os.environ["XDG_RUNTIME_DIR"]
        remote = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        remote.connect(os.path.join(runtime, "pipewire-0"))
        fds = Gio.UnixFDList.new()
        index = fds.append(remote.fileno())
        remote.close()
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (index,)), fds)

    def property_asked(self, method, arguments, invocation):
        interface = arguments[0]
        values = PORTAL_PROPERTIES.get(interface, {})
        if method == "GetAll":
            self.questions.answer(interface + ".*", invocation, GLib.Variant("(a{sv})", (values,)))
            return
        name = arguments[1]
        if name not in values:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownProperty", name)
            return
        self.questions.answer(interface + "." + name, invocation,
                              GLib.Variant("(v)", (values[name],)))


def main():
    log = Log(sys.argv[1])
    delay = None if sys.argv[2] == "never" else float(sys.argv[2])
    desktop = Desktop(sys.argv[3])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    portal = Portal(bus, log, delay, desktop)
    loop = GLib.MainLoop()

    def end():
        for session in list(portal.sessions.values()):
            session.close()
        loop.quit()
        return GLib.SOURCE_REMOVE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, end)
    # The portal's name last: a test that waits for it finds the others owned already.
    for name in (A11Y, IDLE, PORTAL):
        bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                      Gio.DBusCallFlags.NONE, 5000, None)
    log("serving")
    loop.run()


if __name__ == "__main__":
    main()

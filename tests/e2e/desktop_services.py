#!/usr/bin/python3
"""Recording stand-ins for the desktop services the application talks to, on
the test's session bus:

- the notification server, org.freedesktop.Notifications (what GApplication's
  notifications use outside a sandbox): every Notify is recorded with its
  summary, body, actions and hints, and answered with a new id;
- a listener of the launcher-entry signal docks and task bars read
  (com.canonical.Unity.LauncherEntry Update): each one is recorded with its
  application URI and properties;
- the settings portal, org.freedesktop.portal.Desktop with
  org.freedesktop.portal.Settings (Read, ReadOne, ReadAll and SettingChanged),
  holding org.freedesktop.appearance color-scheme;
- the file manager, org.freedesktop.FileManager1: every ShowItems is recorded
  with its URIs and answered at once;
- the session manager, org.gnome.SessionManager (what GTK asks to hold up a
  logout): every Inhibit is recorded with its reason and flags and answered with
  a new cookie, every Uninhibit with its cookie.

    desktop_services.py --log FILE [--notifications] [--portal COLOR_SCHEME]
                        [--file-manager] [--session-manager]

Each call is appended to FILE as one JSON line. The test drives the stand-ins
through a control interface on the same objects (org.brivane.Recorder):
Invoke(id, action) makes the notification server report a click on a
notification's action, Change(namespace, key, value) changes a setting and
emits SettingChanged. "ready" is printed once every name is owned."""

import argparse
import json
import sys
import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.brivane.Recorder">
    <method name="Invoke"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
    <method name="AnswerCapabilities"/>
  </interface>
</node>"""

PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s"/><arg type="s"/><arg type="v"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.brivane.Recorder">
    <method name="Change">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/>
    </method>
  </interface>
</node>"""


FILE_MANAGER_XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
  </interface>
</node>"""


class Recorder:
    def __init__(self, path):
        self._out = open(path, "a", buffering=1)
        self._lock = threading.Lock()

    def __call__(self, service, method, **fields):
        with self._lock:
            self._out.write(json.dumps(dict(service=service, method=method, **fields)) + "\n")


def plain(value):
    """A GVariant as JSON-friendly Python values."""
    return value.unpack() if isinstance(value, GLib.Variant) else value


class Notifications:
    PATH = "/org/freedesktop/Notifications"

    CAPABILITIES = GLib.Variant("(as)", (["actions", "body", "body-markup"],))

    def __init__(self, record, hold_capabilities=False):
        self.record = record
        self.next_id = 1
        self.connection = None
        # Questions for the capabilities, held until AnswerCapabilities when asked to.
        self.held = [] if hold_capabilities else None

    def call(self, connection, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "GetCapabilities":
            self.record("notifications", "GetCapabilities", held=self.held is not None)
            if self.held is not None:
                self.held.append(invocation)
            else:
                invocation.return_value(self.CAPABILITIES)
        elif method == "AnswerCapabilities":
            for held in self.held or []:
                held.return_value(self.CAPABILITIES)
            self.held = None
            self.record("notifications", "AnswerCapabilities")
            invocation.return_value(None)
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "brivane", "1", "1.2")))
        elif method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, timeout = args
            nid = replaces or self.next_id
            self.next_id = max(self.next_id, nid) + 1
            hints = {k: v for k, v in hints.items() if isinstance(v, (str, int, bool, float))}
            self.record("notifications", "Notify", id=nid, app_name=app_name, replaces=replaces,
                        icon=icon, summary=summary, body=body,
                        actions=[[actions[i], actions[i + 1]]
                                 for i in range(0, len(actions) - 1, 2)],
                        hints=hints, sender=sender)
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            self.record("notifications", "CloseNotification", id=args[0])
            connection.emit_signal(None, self.PATH, "org.freedesktop.Notifications",
                                   "NotificationClosed", GLib.Variant("(uu)", (args[0], 3)))
            invocation.return_value(None)
        elif method == "Invoke":
            nid, action = args
            self.record("notifications", "Invoke", id=nid, action=action)
            connection.emit_signal(None, self.PATH, "org.freedesktop.Notifications",
                                   "ActionInvoked", GLib.Variant("(us)", (nid, action)))
            invocation.return_value(None)


class Portal:
    PATH = "/org/freedesktop/portal/desktop"

    def __init__(self, record, color_scheme):
        self.record = record
        self.settings = {"org.freedesktop.appearance": {
            "color-scheme": GLib.Variant("u", color_scheme)}}

    def call(self, connection, sender, path, interface, method, params, invocation):
        if method == "ReadAll":
            (namespaces,) = params.unpack()
            self.record("portal", "ReadAll", namespaces=namespaces)
            out = {ns: keys for ns, keys in self.settings.items()
                   if not namespaces or any(_matches(ns, p) for p in namespaces)}
            invocation.return_value(GLib.Variant("(a{sa{sv}})", (out,)))
        elif method in ("Read", "ReadOne"):
            namespace, key = params.unpack()
            self.record("portal", method, namespace=namespace, key=key)
            value = self.settings.get(namespace, {}).get(key)
            if value is None:
                invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                             "Requested setting not found")
            elif method == "Read":
                # The old call wraps the value in a second variant.
                invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value),)))
            else:
                invocation.return_value(GLib.Variant("(v)", (value,)))
        elif method == "Change":
            namespace = params.get_child_value(0).get_string()
            key = params.get_child_value(1).get_string()
            value = params.get_child_value(2).get_variant()
            self.settings.setdefault(namespace, {})[key] = value
            self.record("portal", "Change", namespace=namespace, key=key, value=plain(value))
            connection.emit_signal(None, self.PATH, "org.freedesktop.portal.Settings",
                                   "SettingChanged",
                                   GLib.Variant("(ssv)", (namespace, key, value)))
            invocation.return_value(None)

    def get_property(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 2) if name == "version" else None


class FileManager:
    PATH = "/org/freedesktop/FileManager1"

    def __init__(self, record):
        self.record = record

    def call(self, connection, sender, path, interface, method, params, invocation):
        uris, startup_id = params.unpack()
        self.record("file-manager", method, uris=uris, startup_id=startup_id)
        invocation.return_value(None)


SESSION_MANAGER_XML = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="RegisterClient">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="Uninhibit"><arg type="u" direction="in"/></method>
    <method name="IsInhibited">
      <arg type="u" direction="in"/><arg type="b" direction="out"/>
    </method>
  </interface>
</node>"""


class SessionManager:
    PATH = "/org/gnome/SessionManager"

    def __init__(self, record):
        self.record = record
        self.held = {}  # cookie: flags
        self.next_cookie = 1

    def call(self, connection, sender, path, interface, method, params, invocation):
        if method == "RegisterClient":
            invocation.return_value(GLib.Variant("(o)", (self.PATH + "/Client1",)))
        elif method == "Inhibit":
            app_id, toplevel, reason, flags = params.unpack()
            cookie = self.next_cookie
            self.next_cookie += 1
            self.held[cookie] = flags
            self.record("session-manager", method, app_id=app_id, reason=reason, flags=flags,
                        cookie=cookie)
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        elif method == "Uninhibit":
            (cookie,) = params.unpack()
            self.held.pop(cookie, None)
            self.record("session-manager", method, cookie=cookie)
            invocation.return_value(None)
        else:
            (flags,) = params.unpack()
            invocation.return_value(GLib.Variant("(b)", (any(f & flags for f in self.held.values()),)))


def _matches(namespace, pattern):
    return namespace == pattern or (pattern.endswith("*") and namespace.startswith(pattern[:-1]))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--log", required=True)
    parser.add_argument("--notifications", action="store_true")
    parser.add_argument("--hold-capabilities", action="store_true",
                        help="answer the notification server's GetCapabilities only when "
                             "AnswerCapabilities is called")
    parser.add_argument("--portal", type=int, metavar="COLOR_SCHEME",
                        help="serve the settings portal with this color-scheme (0, 1, 2)")
    parser.add_argument("--file-manager", action="store_true")
    parser.add_argument("--session-manager", action="store_true")
    args = parser.parse_args()

    record = Recorder(args.log)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    services = []

    def serve(name, xml, stand_in, get_property=None):
        for iface in Gio.DBusNodeInfo.new_for_xml(xml).interfaces:
            bus.register_object(stand_in.PATH, iface, stand_in.call, get_property, None)
        services.append(name)

    if args.notifications:
        serve("org.freedesktop.Notifications", NOTIFICATIONS_XML,
              Notifications(record, args.hold_capabilities))
    if args.portal is not None:
        portal = Portal(record, args.portal)
        serve("org.freedesktop.portal.Desktop", PORTAL_XML, portal, portal.get_property)
    if args.file_manager:
        serve("org.freedesktop.FileManager1", FILE_MANAGER_XML, FileManager(record))
    if args.session_manager:
        serve("org.gnome.SessionManager", SESSION_MANAGER_XML, SessionManager(record))

    def launcher_update(_connection, sender, path, _interface, _signal, params):
        app_uri, properties = params.unpack()
        record("launcher", "Update", app_uri=app_uri, properties=properties, path=path)

    bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                         Gio.DBusSignalFlags.NONE, launcher_update)

    loop = GLib.MainLoop()
    owned = set()

    def acquired(_connection, name):
        owned.add(name)
        if owned == set(services):
            print("ready", flush=True)

    def lost(_connection, name):
        print(f"could not own {name}", file=sys.stderr, flush=True)
        loop.quit()

    for name in services:
        Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())

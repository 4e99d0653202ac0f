"""Sets the desktop's screen-reader flag on the session bus, as a screen reader does when it
starts (org.a11y.Status.ScreenReaderEnabled on the accessibility bus launcher)."""

import sys

from gi.repository import Gio, GLib


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                         GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)
    reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                          "Get", GLib.Variant("(ss)", ("org.a11y.Status", "ScreenReaderEnabled")),
                          None, Gio.DBusCallFlags.NONE, 5000, None)
    if not reply.unpack()[0]:
        print("the screen-reader flag did not stay set", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

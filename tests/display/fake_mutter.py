#!/usr/bin/python3
# A stand-in for GNOME's compositor on a private session bus: the two calls
# of org.gnome.Mutter.DisplayConfig that read ramps, with the signatures
# Mutter has. DP-1 (CRTC 0) holds a 1024-entry linear ramp that a night-light
# tool scaled to 4000 K (green 0.828, blue 0.648); HDMI-1 (CRTC 1) a 256-entry linear one;
# DP-2 is connected but driven by no CRTC.
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.gnome.Mutter.DisplayConfig"
SERIAL = 7


def ramp(size, scale):
    return dbus.Array([dbus.UInt16(round(i * 65535 / (size - 1) * scale)) for i in range(size)], signature="q")


RAMPS = {0: (1024, (1.0, 0.828, 0.648)), 1: (256, (1.0, 1.0, 1.0))}


class DisplayConfig(dbus.service.Object):
    @dbus.service.method(NAME, in_signature="", out_signature="ua(uxiiiiiuaua{sv})a(uxiausauaua{sv})a(uxuudu)ii")
    def GetResources(self):
        crtcs = [(dbus.UInt32(c), dbus.Int64(c), 0, 0, 1920, 1080, 0, dbus.UInt32(0),
                  dbus.Array([dbus.UInt32(0)], signature="u"), dbus.Dictionary({}, signature="sv")) for c in (0, 1)]
        def output(i, crtc, name):
            return (dbus.UInt32(i), dbus.Int64(i), crtc, dbus.Array([dbus.UInt32(max(crtc, 0))], signature="u"), name,
                    dbus.Array([], signature="u"), dbus.Array([], signature="u"), dbus.Dictionary({}, signature="sv"))
        outputs = [output(0, 0, "DP-1"), output(1, 1, "HDMI-1"), output(2, -1, "DP-2")]
        return (dbus.UInt32(SERIAL), dbus.Array(crtcs, signature="(uxiiiiiuaua{sv})"),
                dbus.Array(outputs, signature="(uxiausauaua{sv})"), dbus.Array([], signature="(uxuudu)"), 3840, 1080)

    @dbus.service.method(NAME, in_signature="uu", out_signature="aqaqaq")
    def GetCrtcGamma(self, serial, crtc):
        if serial != SERIAL:
            raise dbus.exceptions.DBusException("the serial is stale", name="org.freedesktop.DBus.Error.AccessDenied")
        if crtc not in RAMPS:
            raise dbus.exceptions.DBusException("no such CRTC", name="org.freedesktop.DBus.Error.InvalidArgs")
        size, (r, g, b) = RAMPS[crtc]
        return ramp(size, r), ramp(size, g), ramp(size, b)


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
service = DisplayConfig(bus, "/org/gnome/Mutter/DisplayConfig")
name = dbus.service.BusName(NAME, bus)
GLib.MainLoop().run()

#!/usr/bin/python3
# org.freedesktop.ScreenSaver's Inhibit and UnInhibit on the session bus, for
# the tests: no service in this Debian offers it without a whole desktop.
# Each Inhibit is answered with a cookie of its own (random: a client that
# sends back anything else is caught); every call is a line in LOG:
#   ready | inhibit APP COOKIE | uninhibit APP COOKIE | uninhibit-unknown COOKIE
#   screensaver.py LOG
import random
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.log = log
        self.held = {}

    def say(self, line):
        self.log.write(line + "\n")
        self.log.flush()

    @dbus.service.method(IFACE, in_signature="ss", out_signature="u")
    def Inhibit(self, app, reason):
        cookie = random.randint(1000, 2**31)
        while cookie in self.held:
            cookie += 1
        self.held[cookie] = str(app)
        self.say("inhibit %s %d" % (app, cookie))
        return dbus.UInt32(cookie)

    @dbus.service.method(IFACE, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        app = self.held.pop(int(cookie), None)
        if app is None:
            self.say("uninhibit-unknown %d" % cookie)
            raise dbus.exceptions.DBusException("no such cookie", name="org.freedesktop.DBus.Error.InvalidArgs")
        self.say("uninhibit %s %d" % (app, cookie))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    log = open(sys.argv[1], "a")
    service = ScreenSaver(bus, log)
    name = dbus.service.BusName(IFACE, bus, do_not_queue=True)
    service.say("ready")
    GLib.MainLoop().run()
    del name


main()

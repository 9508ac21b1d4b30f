'''org.freedesktop.ScreenSaver with Inhibit/UnInhibit, as KDE, GNOME Shell and XFCE offer it.

Parameters: "first_cookie" (default 1); "reply_delay" in seconds before Inhibit answers,
negative for never (a hung service).
Mock interface: ListInhibitors() -> a(ussu) of (cookie, application, reason, 0).
'''

import dbus
from dbusmock import MOCK_IFACE
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.inhibitors = {}
    mock.next_cookie = int(parameters.get('first_cookie', 1))
    mock.reply_delay = float(parameters.get('reply_delay', 0))
    mock.unanswered = []


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='u',
                     async_callbacks=('reply', 'error'))
def Inhibit(self, application, reason, reply, error):
    del error
    cookie = self.next_cookie
    self.next_cookie += 1
    self.inhibitors[cookie] = (application, reason, 0)
    if self.reply_delay < 0:
        self.unanswered.append(reply)
    elif self.reply_delay == 0:
        reply(dbus.UInt32(cookie))
    else:
        GLib.timeout_add(int(self.reply_delay * 1000), lambda: reply(dbus.UInt32(cookie)) and False)


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='')
def UnInhibit(self, cookie):
    self.inhibitors.pop(int(cookie), None)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ussu)')
def ListInhibitors(self):
    return [(c, a, r, f) for c, (a, r, f) in sorted(self.inhibitors.items())]

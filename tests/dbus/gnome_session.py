'''org.gnome.SessionManager with Inhibit/Uninhibit and its inhibit flags.

Parameters: "first_cookie" (default 1); "reply_delay" in seconds before Inhibit answers,
negative for never (a hung service).
Mock interface: ListInhibitors() -> a(ussu) of (cookie, application, reason, flags).
'''

import dbus
from dbusmock import MOCK_IFACE
from gi.repository import GLib

BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.inhibitors = {}
    mock.next_cookie = int(parameters.get('first_cookie', 1))
    mock.reply_delay = float(parameters.get('reply_delay', 0))
    mock.unanswered = []


@dbus.service.method(MAIN_IFACE, in_signature='susu', out_signature='u',
                     async_callbacks=('reply', 'error'))
def Inhibit(self, app_id, toplevel_xid, reason, flags, reply, error):
    del toplevel_xid, error
    cookie = self.next_cookie
    self.next_cookie += 1
    self.inhibitors[cookie] = (app_id, reason, int(flags))
    if self.reply_delay < 0:
        self.unanswered.append(reply)
    elif self.reply_delay == 0:
        reply(dbus.UInt32(cookie))
    else:
        GLib.timeout_add(int(self.reply_delay * 1000), lambda: reply(dbus.UInt32(cookie)) and False)


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='')
def Uninhibit(self, cookie):
    self.inhibitors.pop(int(cookie), None)


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='b')
def IsInhibited(self, flags):
    return any(f & int(flags) for (_, _, f) in self.inhibitors.values())


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ussu)')
def ListInhibitors(self):
    return [(c, a, r, f) for c, (a, r, f) in sorted(self.inhibitors.items())]

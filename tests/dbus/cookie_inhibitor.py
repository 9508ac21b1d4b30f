'''Shared body of the cookie-based inhibitor templates (ScreenSaver, PowerManagement).

Parameters: "first_cookie" (default 1); "reply_delay" in seconds before Inhibit answers,
negative for never (a hung service).
Mock interface: ListInhibitors() -> a(ussu) of (cookie, application, reason, 0).
'''

import dbus
from dbusmock import MOCK_IFACE
from gi.repository import GLib


def load(mock, parameters):
    mock.inhibitors = {}
    mock.next_cookie = int(parameters.get('first_cookie', 1))
    mock.reply_delay = float(parameters.get('reply_delay', 0))
    mock.unanswered = []


def methods(iface):
    '''The D-Bus methods of a template whose main interface is iface.'''

    @dbus.service.method(iface, in_signature='ss', out_signature='u',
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
            GLib.timeout_add(int(self.reply_delay * 1000),
                             lambda: reply(dbus.UInt32(cookie)) and False)

    @dbus.service.method(iface, in_signature='u', out_signature='')
    def UnInhibit(self, cookie):
        self.inhibitors.pop(int(cookie), None)

    @dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ussu)')
    def ListInhibitors(self):
        return [(c, a, r, f) for c, (a, r, f) in sorted(self.inhibitors.items())]

    return Inhibit, UnInhibit, ListInhibitors

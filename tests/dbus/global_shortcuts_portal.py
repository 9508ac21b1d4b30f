'''The desktop portal's global shortcuts (version 1), with its requests and sessions.

Every request is answered with success a moment after the call returns. BindShortcuts
accepts each shortcut with its preferred trigger, as a portal does when the user takes
the offer.
Mock interface: Bound() -> a(sa{sv}) as the last BindShortcuts passed them;
Activate(s id) emits Activated for the newest session; Sessions() -> as of sessions made;
Triggers() -> a{ss} of id and preferred trigger as last bound.
'''

import dbus
from dbusmock import MOCK_IFACE
import dbusmock
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'


def load(mock, parameters):
    del parameters
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({'version': dbus.UInt32(1)},
                                                   signature='sv'))
    mock.bound = dbus.Array([], signature='(sa{sv})')
    mock.sessions = []


def answer(mock, sender, options, results):
    '''The Request object of a call, answering on the path the handle token names.'''
    name = str(sender)[1:].replace('.', '_')
    path = f'{MAIN_OBJ}/request/{name}/{options["handle_token"]}'
    mock.AddObject(path, REQUEST_IFACE, {}, [('Close', '', '', '')])

    def respond():
        dbusmock.get_object(path).EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}',
                                             [dbus.UInt32(0), results])
        mock.RemoveObject(path)
        return False

    GLib.timeout_add(20, respond)
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o',
                     sender_keyword='sender')
def CreateSession(self, options, sender):
    name = str(sender)[1:].replace('.', '_')
    session = f'{MAIN_OBJ}/session/{name}/{options["session_handle_token"]}'
    self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', '')])
    self.sessions.append(session)
    return answer(self, sender, options,
                  dbus.Dictionary({'session_handle': dbus.String(session)}, signature='sv'))


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o',
                     sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent_window, options, sender):
    del session, parent_window
    self.bound = shortcuts
    given = dbus.Array([(s, dbus.Dictionary({
        'description': p['description'],
        'trigger_description': p.get('preferred_trigger', '')}, signature='sv'))
        for s, p in shortcuts], signature='(sa{sv})')
    return answer(self, sender, options, dbus.Dictionary({'shortcuts': given}, signature='sv'))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(sa{sv})')
def Bound(self):
    return self.bound


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def Sessions(self):
    return self.sessions


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def Activate(self, shortcut):
    self.EmitSignal(MAIN_IFACE, 'Activated', 'osta{sv}',
                    [dbus.ObjectPath(self.sessions[-1]), shortcut, dbus.UInt64(1),
                     dbus.Dictionary({}, signature='sv')])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a{ss}')
def Triggers(self):
    return {s: p.get('preferred_trigger', '') for s, p in self.bound}

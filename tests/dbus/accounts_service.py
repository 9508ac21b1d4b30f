'''org.freedesktop.Accounts with one user, as AccountsService offers it on the system bus.

Parameters: "uid" of the user (default 1000); "icon", the user's IconFile (default empty);
"reply_delay" in seconds before FindUserById answers, negative for never (a hung service).
'''

import dbus
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.Accounts'
MAIN_OBJ = '/org/freedesktop/Accounts'
MAIN_IFACE = 'org.freedesktop.Accounts'
USER_IFACE = 'org.freedesktop.Accounts.User'
SYSTEM_BUS = True


def load(mock, parameters):
    mock.uid = int(parameters.get('uid', 1000))
    mock.reply_delay = float(parameters.get('reply_delay', 0))
    mock.unanswered = []
    mock.user_path = '/org/freedesktop/Accounts/User%d' % mock.uid
    mock.AddObject(mock.user_path, USER_IFACE,
                   {'Uid': dbus.UInt64(mock.uid), 'IconFile': parameters.get('icon', '')}, [])


@dbus.service.method(MAIN_IFACE, in_signature='x', out_signature='o',
                     async_callbacks=('reply', 'error'))
def FindUserById(self, uid, reply, error):
    if uid != self.uid:
        error(dbus.exceptions.DBusException('no user with this id',
                                            name='org.freedesktop.Accounts.Error.Failed'))
        return
    path = dbus.ObjectPath(self.user_path)
    if self.reply_delay < 0:
        self.unanswered.append(reply)
    elif self.reply_delay == 0:
        reply(path)
    else:
        GLib.timeout_add(int(self.reply_delay * 1000), lambda: reply(path) and False)

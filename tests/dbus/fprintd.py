'''net.reactivated.Fprint, the fingerprint daemon: its manager and one reader.

The reader keeps fprintd's rules: one claimant at a time (others get AlreadyInUse),
VerifyStart needs the claim and an enrolled finger, ListEnrolledFingers answers
NoEnrolledPrints rather than an empty list.

Parameters:
  "fingers": the enrolled finger names (default ["right-index-finger"]); [] for none.
  "device": false for a daemon that sees no reader (default true).
  "hang": true for a daemon that takes every call and never answers.

Mock interface, on the manager object:
  EmitVerifyStatus(s result, b done): the reader reports a scan to its claimant.
  SetError(s method, s name): calls of that reader method fail with that error name
      ('' stops it).
  RemoveDevice(): the reader is unplugged: its object leaves the bus and the object
      manager at /net/reactivated/Fprint emits InterfacesRemoved.
  GetDeviceCalls() -> a(ss): every call the reader took, in order, as (method, argument).
  GetClaimant() -> s: the unique bus name holding the reader, '' when free.
'''

import dbus
import dbus.service
from dbusmock import MOCK_IFACE

BUS_NAME = 'net.reactivated.Fprint'
MAIN_OBJ = '/net/reactivated/Fprint/Manager'
MAIN_IFACE = 'net.reactivated.Fprint.Manager'
SYSTEM_BUS = True

ROOT_PATH = '/net/reactivated/Fprint'
DEVICE_PATH = '/net/reactivated/Fprint/Device/0'
DEVICE_IFACE = 'net.reactivated.Fprint.Device'
OM_IFACE = 'org.freedesktop.DBus.ObjectManager'
ERROR = 'net.reactivated.Fprint.Error.'


def fprint_error(name, text):
    return dbus.exceptions.DBusException(text, name=ERROR + name)


class Plain(dbus.service.Object):
    '''An object with its methods in its class, as dbus-python has them; dbusmock's method
    lookup, which covers every object of the process, falls back to that when an object
    has no mock methods.'''

    def __init__(self, bus_name, path, interface):
        super().__init__(bus_name, path)
        self.interface = interface
        self.methods = {}


class Root(Plain):
    '''The object manager fprintd exports its readers under.'''

    def __init__(self, bus_name, state):
        super().__init__(bus_name, ROOT_PATH, OM_IFACE)
        self.state = state

    @dbus.service.method(OM_IFACE, in_signature='', out_signature='a{oa{sa{sv}}}')
    def GetManagedObjects(self):
        if self.state.device is None:
            return dbus.Dictionary({}, signature='oa{sa{sv}}')
        return {dbus.ObjectPath(DEVICE_PATH): {DEVICE_IFACE: dbus.Dictionary({}, signature='sv')}}

    @dbus.service.signal(OM_IFACE, signature='oas')
    def InterfacesRemoved(self, path, interfaces):
        pass


class Device(Plain):
    '''One reader.'''

    def __init__(self, bus_name, state):
        super().__init__(bus_name, DEVICE_PATH, DEVICE_IFACE)
        self.state = state
        self.claimant = ''
        self.verifying = False

    def _take(self, method, argument, reply, error):
        '''Records the call; False when it is answered elsewhere (hang, chosen error).'''
        self.state.calls.append((method, argument))
        if self.state.hang:
            self.state.unanswered.append(reply)
            return False
        name = self.state.errors.get(method)
        if name:
            error(dbus.exceptions.DBusException('chosen by the test', name=name))
            return False
        return True

    @dbus.service.method(DEVICE_IFACE, in_signature='s', out_signature='as',
                         sender_keyword='sender', async_callbacks=('reply', 'error'))
    def ListEnrolledFingers(self, username, sender, reply, error):
        del sender
        if not self._take('ListEnrolledFingers', username, reply, error):
            return
        if not self.state.fingers:
            error(fprint_error('NoEnrolledPrints', 'no fingers enrolled'))
        else:
            reply(dbus.Array(self.state.fingers, signature='s'))

    @dbus.service.method(DEVICE_IFACE, in_signature='s', out_signature='',
                         sender_keyword='sender', async_callbacks=('reply', 'error'))
    def Claim(self, username, sender, reply, error):
        if not self._take('Claim', username, reply, error):
            return
        if self.claimant:
            error(fprint_error('AlreadyInUse', 'device already claimed'))
            return
        self.claimant = sender
        reply()

    @dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='',
                         sender_keyword='sender', async_callbacks=('reply', 'error'))
    def Release(self, sender, reply, error):
        if not self._take('Release', '', reply, error):
            return
        if self.claimant != sender:
            error(fprint_error('ClaimDevice', 'device was not claimed before use'))
            return
        self.claimant = ''
        self.verifying = False
        reply()

    @dbus.service.method(DEVICE_IFACE, in_signature='s', out_signature='',
                         sender_keyword='sender', async_callbacks=('reply', 'error'))
    def VerifyStart(self, finger, sender, reply, error):
        if not self._take('VerifyStart', finger, reply, error):
            return
        if self.claimant != sender:
            error(fprint_error('ClaimDevice', 'device was not claimed before use'))
        elif self.verifying:
            error(fprint_error('AlreadyInUse', 'verification already running'))
        elif not self.state.fingers:
            error(fprint_error('NoEnrolledPrints', 'no fingers enrolled'))
        else:
            self.verifying = True
            reply()

    @dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='',
                         sender_keyword='sender', async_callbacks=('reply', 'error'))
    def VerifyStop(self, sender, reply, error):
        if not self._take('VerifyStop', '', reply, error):
            return
        if self.claimant != sender:
            error(fprint_error('ClaimDevice', 'device was not claimed before use'))
        elif not self.verifying:
            error(fprint_error('NoActionInProgress', 'no verification running'))
        else:
            self.verifying = False
            reply()

    @dbus.service.signal(DEVICE_IFACE, signature='sb')
    def VerifyStatus(self, result, done):
        pass


class State:
    def __init__(self, parameters):
        self.fingers = list(parameters.get('fingers', ['right-index-finger']))
        self.hang = bool(parameters.get('hang', False))
        self.errors = {}
        self.calls = []
        self.unanswered = []
        self.device = None


def load(mock, parameters):
    state = State(parameters)
    mock.fprint = state
    state.root = Root(mock.bus_name, state)
    if parameters.get('device', True):
        state.device = Device(mock.bus_name, state)


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='o',
                     async_callbacks=('reply', 'error'))
def GetDefaultDevice(self, reply, error):
    if self.fprint.hang:
        self.fprint.unanswered.append(reply)
    elif self.fprint.device is None:
        error(fprint_error('NoSuchDevice', 'No devices available'))
    else:
        reply(dbus.ObjectPath(DEVICE_PATH))


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='ao')
def GetDevices(self):
    paths = [] if self.fprint.device is None else [DEVICE_PATH]
    return dbus.Array([dbus.ObjectPath(p) for p in paths], signature='o')


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='')
def EmitVerifyStatus(self, result, done):
    self.fprint.device.VerifyStatus(result, done)


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetError(self, method, name):
    self.fprint.errors[method] = name


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def RemoveDevice(self):
    device = self.fprint.device
    self.fprint.device = None
    device.remove_from_connection()
    self.fprint.root.InterfacesRemoved(dbus.ObjectPath(DEVICE_PATH), [DEVICE_IFACE])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ss)')
def GetDeviceCalls(self):
    return dbus.Array(self.fprint.calls, signature='(ss)')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='s')
def GetClaimant(self):
    return self.fprint.device.claimant if self.fprint.device else ''

'''org.freedesktop.PowerManagement.Inhibit as KDE's and XFCE's power managers offer it

See cookie_inhibitor.py for the parameters and the mock interface.
'''

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cookie_inhibitor  # noqa: E402

BUS_NAME = 'org.freedesktop.PowerManagement'
MAIN_OBJ = '/org/freedesktop/PowerManagement/Inhibit'
MAIN_IFACE = 'org.freedesktop.PowerManagement.Inhibit'
SYSTEM_BUS = False

load = cookie_inhibitor.load
Inhibit, UnInhibit, ListInhibitors = cookie_inhibitor.methods(MAIN_IFACE)

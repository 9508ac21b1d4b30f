'''org.freedesktop.ScreenSaver with Inhibit/UnInhibit, as KDE, GNOME Shell and XFCE offer it

See cookie_inhibitor.py for the parameters and the mock interface.
'''

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cookie_inhibitor  # noqa: E402

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False

load = cookie_inhibitor.load
Inhibit, UnInhibit, ListInhibitors = cookie_inhibitor.methods(MAIN_IFACE)

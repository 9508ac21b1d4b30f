#!/usr/bin/env python3
"""The agent binary against real peers on a bus of the test's own: a StatusNotifierWatcher
(so Qt exports the tray icon as a StatusNotifierItem with a dbusmenu), dbusmock's logind and
notification daemon, and a second start asking the first for its settings window."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

import dbus
from harness import (PrivateBus, password_record_path, shortcut, wait_until,
                     write_password_record, write_settings)

BIN = os.environ["BRELWICK_BIN"]
SOURCE = os.environ["BRELWICK_SOURCE_DIR"]
XPROBE = os.environ["XPROBE"]
PY = sys.executable
APP_ID = "com.tarvenox.brelwick"

# Panels as Xfce draws them by default (dark) and with a light theme: background, and
# the text colour its tray names for its icons.
DARK_PANEL = ((0x35, 0x35, 0x35), (0xee, 0xee, 0xec))
LIGHT_PANEL = ((0xf6, 0xf5, 0xf4), (0x2e, 0x34, 0x36))
# What a panel host reads, and the sizes it picks from (16 to 64 pixels high).
SIZES = [16, 22, 24, 32, 48, 64]


def luminance(rgb):
    """WCAG relative luminance of an sRGB colour."""
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def eye_contrast(width, height, data, panel):
    """The contrast of the eye against the panel: the figure that at least a fifth of the
    mark's opaque body reaches. A mark in one colour has one figure; a light eye in a dark
    rim reads by whichever of the two differs from the panel."""
    data = bytes(data)
    figures = sorted((contrast(tuple(data[4 * i + 1:4 * i + 4]), panel)
                      for i in range(width * height) if data[4 * i] >= 250), reverse=True)
    return figures[(len(figures) - 1) // 5] if figures else 0.0


def flatten(layout, out=None):
    """id, properties for every item of a dbusmenu layout."""
    out = [] if out is None else out
    item_id, props, children = layout
    out.append((int(item_id), {str(k): v for k, v in props.items()}))
    for child in children:
        flatten(child, out)
    return out


class AgentOnABus(unittest.TestCase):
    def setUp(self):
        self.procs = []
        self.daemon = PrivateBus()
        self.address = self.daemon.address
        self.env = self.daemon.environ(QT_QPA_PLATFORM="xcb")
        self.bus = dbus.bus.BusConnection(self.address)
        self.spawn([PY, "-m", "dbusmock", "--template", "logind"], "org.freedesktop.login1")
        self.spawn([PY, "-m", "dbusmock", "--template", "notification_daemon"],
                   "org.freedesktop.Notifications")
        self.spawn([PY, SOURCE + "/tests/dbus/sni_watcher.py"], "org.kde.StatusNotifierWatcher")
        write_password_record()
        self.agent = None

    def tearDown(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        self.daemon.close()
        self.bus.close()

    def spawn(self, args, name=None, **kwargs):
        proc = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL, **kwargs)
        self.procs.append(proc)
        if name:
            self.assertTrue(wait_until(lambda: self.bus.name_has_owner(name)), name)
        return proc

    def start_agent(self, *args):
        self.agent = self.spawn([BIN, "agent", *args])
        self.wait_for_item(15.0)

    def wait_for_item(self, seconds):
        watcher = self.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")

        def items():
            return watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                               dbus_interface=dbus.PROPERTIES_IFACE)

        self.assertTrue(wait_until(lambda: len(items()) > 0, seconds), "no StatusNotifierItem")
        self.service = str(items()[0])
        self.item = self.bus.get_object(self.service, "/StatusNotifierItem")

    def prop(self, name):
        return self.item.Get("org.kde.StatusNotifierItem", name,
                             dbus_interface=dbus.PROPERTIES_IFACE)

    def menu(self, timeout=25.0):
        """The status menu as the host sees it when it opens: label -> (id, properties)."""
        path = self.prop("Menu")
        menu = dbus.Interface(self.bus.get_object(self.service, path), "com.canonical.dbusmenu")
        menu.AboutToShow(0, timeout=timeout)
        # The menu is filled when it opens; the layout follows on the next turn.
        items = {}

        def filled():
            items.clear()
            _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), timeout=timeout)
            for item_id, props in flatten(layout):
                if "label" in props:
                    items[str(props["label"])] = (item_id, props)
            return "brelwick 종료" in items

        self.assertTrue(wait_until(filled))
        return menu, items

    def click(self, label):
        menu, items = self.menu()
        self.assertIn(label, items)
        menu.Event(items[label][0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))

    def checked(self, items, label):
        return int(items[label][1].get("toggle-state", 0)) == 1

    def inhibitors(self):
        logind = self.bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1")
        return [str(i[1]) for i in logind.ListInhibitors(
            dbus_interface="org.freedesktop.login1.Manager")]

    def notifications(self):
        obj = self.bus.get_object("org.freedesktop.Notifications",
                                  "/org/freedesktop/Notifications")
        calls = obj.GetCalls(dbus_interface="org.freedesktop.DBus.Mock")
        return [(str(a[0]), str(a[3]), str(a[4]), dict(a[6]))
                for _, method, a in calls if method == "Notify"]

    def test_tray_menu_keep_awake_and_notifications(self):
        write_settings({"idleMinutes": 0, "clickAction": 2, "sound": False,
                        "lockKey": shortcut(37, 0x1000 | 0x800)})
        self.start_agent("--login-item")

        self.assertEqual(str(self.prop("ToolTip")[2]), "brelwick")

        _, items = self.menu()
        for label in ["잠긴 척하기", "자리 비우면 잠긴 척", "깨어 있기 (잠자기 방지)",
                      "얼마나 깨어 있을까요", "설정…", "문제 알리기…", "brelwick 종료"]:
            self.assertIn(label, items)
        keys = [[str(k) for k in combo] for combo in items["잠긴 척하기"][1]["shortcut"]]
        # dbusmenu names keys as Qt does, capitalised.
        self.assertEqual(keys, [["Control", "Alt", "L"]])
        self.assertTrue(self.checked(items, "사용 안 함"))
        self.assertEqual(self.inhibitors(), [])

        self.click("5시간 동안")
        self.assertTrue(wait_until(lambda: "brelwick" in self.inhibitors()))
        _, items = self.menu()
        awake = [label for label in items if label.startswith("깨어 있기 · ")]
        self.assertEqual(len(awake), 1, list(items))
        self.assertRegex(awake[0], r"^깨어 있기 · (5시간 0분|4시간 59분) 남음$")
        self.assertTrue(self.checked(items, awake[0]))
        self.assertTrue(self.checked(items, "5시간 동안"))
        self.assertFalse(self.checked(items, "계속"))
        self.assertTrue(wait_until(lambda: self.prop("ToolTip")[2].startswith(
            "brelwick · 잠자기 방지 ")))

        # A left click with the keep-awake click action switches it off again.
        self.item.Activate(dbus.Int32(0), dbus.Int32(0),
                           dbus_interface="org.kde.StatusNotifierItem")
        self.assertTrue(wait_until(lambda: "brelwick" not in self.inhibitors()))
        self.item.ContextMenu(dbus.Int32(0), dbus.Int32(0),
                              dbus_interface="org.kde.StatusNotifierItem")

        self.click("5분 동안 입력 없으면")
        _, items = self.menu()
        self.assertTrue(wait_until(lambda: "자리 비우면 잠긴 척 · 5분" in self.menu()[1]))
        self.assertTrue(self.checked(self.menu()[1], "5분 동안 입력 없으면"))
        # The idle lock holds the machine awake on its own, and the tooltip says so.
        self.assertTrue(wait_until(lambda: "brelwick" in self.inhibitors()))
        self.assertTrue(wait_until(lambda: str(self.prop("ToolTip")[2]) ==
                                   "brelwick\n자리 비우면 잠긴 척(5분)을 위해 화면을 켜 둬요"))

        expected = [("깨어 있기 켜짐", "5시간 동안 컴퓨터가 잠들지 않아요."),
                    ("깨어 있기 꺼짐", "이제 컴퓨터가 평소처럼 잠들 수 있어요.")]
        self.assertTrue(wait_until(lambda: len(self.notifications()) >= 2))
        sent = self.notifications()
        self.assertEqual([(title, body) for _, title, body, _ in sent], expected)
        for app, _, _, hints in sent:
            self.assertEqual(app, "brelwick")
            self.assertIn("image-data", hints)

        # Quitting with the inhibitor held: the kernel closes its descriptor.
        self.click("brelwick 종료")
        self.assertEqual(self.agent.wait(15), 0)
        self.assertTrue(wait_until(lambda: "brelwick" not in self.inhibitors()))

    def tray_manager(self, text):
        """A panel's tray that names its text colour, as Xfce's does."""
        proc = subprocess.Popen([XPROBE, "tray-manager", "600", "%d,%d,%d" % text],
                                stdout=subprocess.PIPE, text=True)
        self.procs.append(proc)
        self.assertEqual(proc.stdout.readline().strip(), "ready")
        return proc

    def icon_figures(self, panels):
        """Per panel, the lowest contrast over the offered sizes; checks name and sizes."""
        pixmaps = [(int(w), int(h), d) for w, h, d in self.prop("IconPixmap")]
        sizes = sorted(w for w, h, _ in pixmaps)
        self.assertEqual(sizes, SIZES)
        for w, h, d in pixmaps:
            self.assertEqual((h, len(d)), (w, 4 * w * w))
        return [min(eye_contrast(w, h, d, panel) for w, h, d in pixmaps) for panel in panels]

    def test_the_eye_reads_on_dark_and_light_panels(self):
        write_settings({"sound": False, "idleMinutes": 0})
        # (panel whose tray says its text colour, or none; panels the icon must read on)
        cases = [(DARK_PANEL, [DARK_PANEL[0]]),
                 (LIGHT_PANEL, [LIGHT_PANEL[0]]),
                 (None, [DARK_PANEL[0], LIGHT_PANEL[0]])]
        for says, panels in cases:
            with self.subTest(tray=says):
                manager = self.tray_manager(says[1]) if says else None
                self.start_agent("--login-item")
                self.assertEqual(str(self.prop("IconName")), APP_ID + "-closed-symbolic")
                off = self.icon_figures(panels)
                self.click("계속")
                self.assertTrue(wait_until(
                    lambda: str(self.prop("IconName")) == APP_ID + "-symbolic"))
                on = self.icon_figures(panels)
                print("tray names %s; panels %s: keep-awake off %s, on %s" % (
                    says[1] if says else None, panels, ["%.2f" % f for f in off],
                    ["%.2f" % f for f in on]), file=sys.stderr)
                for figure in off + on:
                    self.assertGreaterEqual(figure, 4.5)
                self.agent.send_signal(signal.SIGTERM)
                self.assertEqual(self.agent.wait(15), 0)
                if manager:
                    manager.kill()
                    manager.wait()
                # The next agent registers afresh with the watcher.
                watcher = [p for p in self.procs if "sni_watcher" in " ".join(p.args)][0]
                watcher.kill()
                watcher.wait()
                self.procs.remove(watcher)
                self.assertTrue(wait_until(
                    lambda: not self.bus.name_has_owner("org.kde.StatusNotifierWatcher")))
                self.spawn([PY, SOURCE + "/tests/dbus/sni_watcher.py"],
                           "org.kde.StatusNotifierWatcher")

    def test_windows_carry_the_icon_and_the_launchers_class(self):
        with open(os.path.join(SOURCE, "packaging", APP_ID + ".desktop"), encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        os.remove(password_record_path())
        write_settings({"sound": False})
        # No password yet: the first start asks for one; with one, it opens the settings.
        for title in ["first-run dialog", "settings window"]:
            with self.subTest(window=title):
                self.agent = self.spawn([BIN, "agent"])
                found = subprocess.run(
                    ["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                     str(self.agent.pid)], capture_output=True, text=True, timeout=30)
                windows = found.stdout.split()
                self.assertTrue(windows, title)
                for window in windows:
                    wm_class = subprocess.run(["xprop", "-id", window, "-notype", "WM_CLASS"],
                                              capture_output=True, text=True).stdout
                    self.assertIn('"%s"' % entry["StartupWMClass"], wm_class.split("=")[-1])
                    # Width and height of the first picture; xprop draws the rest as text.
                    icon = subprocess.run(["xprop", "-id", window, "-notype", "-f",
                                           "_NET_WM_ICON", "32c", " = $0, $1\n",
                                           "_NET_WM_ICON"], capture_output=True, text=True)
                    self.assertEqual(icon.stdout.strip(), "_NET_WM_ICON = 16, 16", title)
                self.agent.send_signal(signal.SIGTERM)
                self.assertEqual(self.agent.wait(15), 0)
                write_password_record()

    def test_second_start_opens_the_settings_window(self):
        write_settings({"sound": False})
        self.start_agent("--login-item")
        visible = ["xdotool", "search", "--onlyvisible", "--name", "^brelwick$"]
        self.assertNotEqual(subprocess.run(visible, capture_output=True).returncode, 0)
        second = subprocess.run([BIN], env=self.env, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.assertTrue(wait_until(
            lambda: subprocess.run(visible, capture_output=True).returncode == 0))
        self.assertIsNone(self.agent.poll())
        self.agent.send_signal(signal.SIGTERM)
        self.assertEqual(self.agent.wait(15), 0)

    def test_a_hanging_notification_server_blocks_nothing(self):
        write_settings({"sound": False, "idleMinutes": 0})
        obj = self.bus.get_object("org.freedesktop.Notifications",
                                  "/org/freedesktop/Notifications")
        # The server stops answering: SIGSTOP keeps its name on the bus.
        server = [p for p in self.procs if "notification_daemon" in " ".join(p.args)][0]
        del obj
        server.send_signal(signal.SIGSTOP)
        try:
            self.start_agent("--login-item")
            for label in ["계속", "계속", "계속"]:
                self.click(label)
            self.assertTrue(wait_until(lambda: "brelwick" in self.inhibitors()))
            # Three notifications wait on a frozen server; an agent that waited with them
            # would miss this bound (a liveness bound, far above what answering takes).
            self.menu(timeout=2.0)
        finally:
            server.send_signal(signal.SIGCONT)

    def test_a_tray_that_appears_after_the_agent_gets_the_icon(self):
        write_settings({"sound": False, "idleMinutes": 0})
        watcher = [p for p in self.procs if "sni_watcher" in " ".join(p.args)][0]
        watcher.kill()
        watcher.wait()
        self.assertTrue(wait_until(
            lambda: not self.bus.name_has_owner("org.kde.StatusNotifierWatcher")))
        agent = self.spawn([BIN, "agent", "--login-item"])
        time.sleep(1.0)
        self.assertIsNone(agent.poll())
        self.spawn([PY, SOURCE + "/tests/dbus/sni_watcher.py"], "org.kde.StatusNotifierWatcher")
        # The agent hears of the host as it registers with the watcher.
        self.wait_for_item(15.0)
        self.assertEqual(str(self.prop("ToolTip")[2]), "brelwick")
        self.assertIn("brelwick 종료", self.menu()[1])


if __name__ == "__main__":
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""The agent's interface on the session bus and the command-line words that use it, against
the real agent on the test's X display and a bus of its own (logind, the notification
daemon and a tray host played by dbusmock): each request read back from the services'
side, and the words with no agent running."""

import os
import random
import signal
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ET

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
from harness import log_lines, PrivateBus, wait_until, write_password_record, write_settings

BIN = os.environ["BRELWICK_BIN"]
SOURCE = os.environ["BRELWICK_SOURCE_DIR"]
XPROBE = os.environ["XPROBE"]
PY = sys.executable
NAME = "com.tarvenox.brelwick"
PATH = "/com/tarvenox/brelwick"
IFACE = "com.tarvenox.brelwick.Agent"
XML = os.path.join(SOURCE, "packaging", "dbus", IFACE + ".xml")
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
USAGE = "사용법: Brelwick [agent] | set-password | lock [--dev 초]\n"
NO_AGENT = "실행 중인 brelwick 에이전트가 없어요\n"

DBusGMainLoop(set_as_default=True)


def keyboard_held():
    out = subprocess.run([XPROBE, "grab-keyboard"], capture_output=True, text=True).stdout
    return out.strip() == "AlreadyGrabbed"


def shape(element):
    """An element as a comparable value: tag, attributes and children, no text or comments."""
    return (element.tag, sorted(element.attrib.items()), [shape(c) for c in element])


def pump(condition, seconds=15.0):
    """wait_until, with the bus's signals delivered meanwhile."""
    context = GLib.MainContext.default()

    def pumped():
        while context.iteration(False):
            pass
        return condition()
    return wait_until(pumped, seconds)


def gone_pid():
    """A process id that was just in use and is not any more."""
    proc = subprocess.Popen(["true"])
    proc.wait()
    return proc.pid


def foreign_process():
    """A process of another user: nobody's, when the tests run as root."""
    if os.getuid() != 0:
        return None
    proc = subprocess.Popen(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                             "sleep", "60"])

    def switched():
        with open("/proc/%d/status" % proc.pid, encoding="utf-8") as f:
            return any(line.split()[:2] == ["Uid:", "65534"] for line in f)
    wait_until(switched)
    return proc


class Peers(unittest.TestCase):
    """A bus with logind, the notification daemon and a tray host."""

    def setUp(self):
        if os.path.exists(LOG):
            os.remove(LOG)
        self.procs = []
        self.daemon = PrivateBus()
        self.env = self.daemon.environ(QT_QPA_PLATFORM="xcb")
        self.bus = dbus.bus.BusConnection(self.daemon.address)
        self.spawn([PY, "-m", "dbusmock", "--template", "logind"], "org.freedesktop.login1")
        self.spawn([PY, "-m", "dbusmock", "--template", "notification_daemon"],
                   "org.freedesktop.Notifications")
        self.spawn([PY, SOURCE + "/tests/dbus/sni_watcher.py"], "org.kde.StatusNotifierWatcher")
        write_password_record()
        write_settings({"idleMinutes": 0, "sound": False, "awakeMinutes": 60})

    def tearDown(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        self.daemon.close()
        self.bus.close()
        self.assertTrue(wait_until(lambda: not keyboard_held(), 10))

    def spawn(self, args, name=None, **kwargs):
        proc = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL, **kwargs)
        self.procs.append(proc)
        if name:
            self.assertTrue(wait_until(lambda: self.bus.name_has_owner(name)), name)
        return proc

    def words(self, *args, timeout=30):
        return subprocess.run([BIN, *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)

    def inhibitors(self):
        logind = self.bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1")
        return [str(i[1]) for i in logind.ListInhibitors(
            dbus_interface="org.freedesktop.login1.Manager")]

    def held(self):
        return "brelwick" in self.inhibitors()

    def notifications(self):
        obj = self.bus.get_object("org.freedesktop.Notifications",
                                  "/org/freedesktop/Notifications")
        calls = obj.GetCalls(dbus_interface="org.freedesktop.DBus.Mock")
        return [(str(a[3]), str(a[4])) for _, method, a in calls if method == "Notify"]


class AgentInterface(Peers):
    def setUp(self):
        super().setUp()
        self.spawn([BIN, "agent", "--login-item"])
        self.assertTrue(wait_until(lambda: any(l.startswith("시작") for l in log_lines())))
        self.assertTrue(wait_until(lambda: self.bus.name_has_owner(NAME)))
        self.obj = self.bus.get_object(NAME, PATH)
        self.agent = dbus.Interface(self.obj, IFACE)
        self.changes = []
        self.bus.add_signal_receiver(
            lambda iface, changed, invalidated: self.changes.append(
                {str(k): v for k, v in changed.items()}),
            "PropertiesChanged", dbus.PROPERTIES_IFACE, NAME, PATH)

    def props(self):
        return self.obj.GetAll(IFACE, dbus_interface=dbus.PROPERTIES_IFACE)

    def error_of(self, call, *args):
        with self.assertRaises(dbus.DBusException) as caught:
            call(*args)
        return caught.exception.get_dbus_name(), caught.exception.get_dbus_message()

    def tray(self):
        """The tray's tooltip and the labels of its status menu as the host reads them."""
        watcher = self.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        service = str(watcher.Get("org.kde.StatusNotifierWatcher",
                                  "RegisteredStatusNotifierItems",
                                  dbus_interface=dbus.PROPERTIES_IFACE)[0])
        item = self.bus.get_object(service, "/StatusNotifierItem")
        tip = str(item.Get("org.kde.StatusNotifierItem", "ToolTip",
                           dbus_interface=dbus.PROPERTIES_IFACE)[2])
        path = item.Get("org.kde.StatusNotifierItem", "Menu",
                        dbus_interface=dbus.PROPERTIES_IFACE)
        menu = dbus.Interface(self.bus.get_object(service, path), "com.canonical.dbusmenu")
        menu.AboutToShow(0)
        labels = []

        def collect(layout):
            _, props, children = layout
            if "label" in props:
                labels.append(str(props["label"]))
            for child in children:
                collect(child)
        self.assertTrue(wait_until(lambda: labels.clear() or collect(
            menu.GetLayout(0, -1, dbus.Array([], signature="s"))[1]) or "brelwick 종료" in labels))
        return tip, labels

    def test_introspection_is_the_interface_file(self):
        node = ET.fromstring(str(self.obj.Introspect(
            dbus_interface="org.freedesktop.DBus.Introspectable")))
        served = [i for i in node.findall("interface") if i.get("name") == IFACE]
        self.assertEqual(len(served), 1)
        written = ET.parse(XML).getroot().find("interface")
        self.assertEqual(shape(served[0]), shape(written))
        self.assertEqual(sorted(m.get("name") for m in written.findall("method")),
                         ["AwakeWhile", "Lock", "SetAwake", "ToggleAwake"])
        names = {i.get("name") for i in node.findall("interface")}
        self.assertIn("org.freedesktop.DBus.Properties", names)

    def test_keep_awake_requests_take_the_menus_path(self):
        self.assertEqual(self.props(), {"Locked": False, "AwakeUntil": 0, "AwakeStatus": "꺼짐"})
        self.assertFalse(self.held())

        start = time.time()
        self.agent.SetAwake(dbus.Int32(30))
        self.assertTrue(wait_until(self.held))
        until = int(self.props()["AwakeUntil"])
        self.assertTrue(start + 1800 - 5 <= until <= time.time() + 1800 + 5, until - start)
        self.assertIn(str(self.props()["AwakeStatus"]), ("30분 남음", "29분 남음"))
        self.assertTrue(pump(lambda: {"AwakeUntil": until} in self.changes), self.changes)
        self.assertIn("잠자기 방지 켜짐 (30분)", log_lines())

        self.agent.SetAwake(dbus.Int32(0))
        self.assertEqual(int(self.props()["AwakeUntil"]), -1)
        self.assertEqual(str(self.props()["AwakeStatus"]), "끌 때까지 계속 깨어 있어요")
        self.assertTrue(pump(lambda: {"AwakeUntil": -1} in self.changes))

        self.agent.SetAwake(dbus.Int32(-1))
        self.assertTrue(wait_until(lambda: not self.held()))
        self.assertEqual(int(self.props()["AwakeUntil"]), 0)
        self.assertTrue(pump(lambda: self.changes[-1:] == [{"AwakeUntil": 0}]))

        # Off by the toggle, on with the default duration (60 minutes here).
        self.agent.ToggleAwake()
        self.assertTrue(wait_until(self.held))
        self.assertGreater(int(self.props()["AwakeUntil"]), start + 3600 - 5)
        self.agent.ToggleAwake()
        self.assertTrue(wait_until(lambda: not self.held()))

        expected = [("깨어 있기 켜짐", "30분 동안 컴퓨터가 잠들지 않아요."),
                    ("깨어 있기 켜짐", "끌 때까지 컴퓨터가 잠들지 않아요."),
                    ("깨어 있기 꺼짐", "이제 컴퓨터가 평소처럼 잠들 수 있어요."),
                    ("깨어 있기 켜짐", "1시간 동안 컴퓨터가 잠들지 않아요."),
                    ("깨어 있기 꺼짐", "이제 컴퓨터가 평소처럼 잠들 수 있어요.")]
        self.assertTrue(wait_until(lambda: len(self.notifications()) >= len(expected)))
        self.assertEqual(self.notifications(), expected)

    def test_bad_requests_are_refused_with_a_reason(self):
        foreign = foreign_process()
        if foreign:
            self.procs.append(foreign)
        pid = gone_pid()
        cases = [
            (self.agent.SetAwake, (dbus.Int32(-2),), "org.freedesktop.DBus.Error.InvalidArgs",
             "분은 -1(끄기), 0(끌 때까지) 또는 양수여야 해요: -2"),
            (lambda: self.obj.SetAwake("5", dbus_interface=IFACE, signature="s"), (),
             "org.freedesktop.DBus.Error.InvalidArgs", None),
            (self.agent.AwakeWhile, (dbus.UInt32(pid),), "com.tarvenox.brelwick.Error.NoSuchProcess",
             "PID %d인 프로세스가 없거나 이미 끝났어요" % pid),
            (self.agent.AwakeWhile, (dbus.UInt32(0),), "com.tarvenox.brelwick.Error.NoSuchProcess",
             None),
            (self.agent.AwakeWhile, (dbus.UInt32(foreign.pid if foreign else 1),),
             "com.tarvenox.brelwick.Error.NotYours", None),
            (lambda: self.obj.Set(IFACE, "Locked", dbus.Boolean(False),
                                  dbus_interface=dbus.PROPERTIES_IFACE), (),
             "org.freedesktop.DBus.Error.PropertyReadOnly", None),
        ]
        for call, args, name, message in cases:
            with self.subTest(args=args, name=name):
                got_name, got_message = self.error_of(call, *args)
                self.assertEqual(got_name, name)
                if message:
                    self.assertEqual(got_message, message)
        self.assertFalse(self.held())
        self.assertEqual(self.notifications(), [])

    def test_awake_while_a_process_runs_and_not_after_it_was_killed(self):
        sleeper = subprocess.Popen(["sleep", "60"])
        self.procs.append(sleeper)
        self.agent.AwakeWhile(dbus.UInt32(sleeper.pid))
        self.assertTrue(wait_until(self.held))
        task = "sleep (PID %d)" % sleeper.pid
        self.assertEqual(int(self.props()["AwakeUntil"]), -1)
        self.assertEqual(str(self.props()["AwakeStatus"]), task + " 작업이 끝날 때까지 깨어 있어요")
        self.assertTrue(wait_until(lambda: self.tray()[0] ==
                                   "brelwick · 잠자기 방지 " + task + " 작업이 끝날 때까지 깨어 있어요"))
        self.assertIn("깨어 있기 · " + task + " 끝날 때까지", self.tray()[1])

        sleeper.kill()
        sleeper.wait()
        self.assertTrue(wait_until(lambda: not self.held(), 5), "still held after SIGKILL")
        self.assertEqual(int(self.props()["AwakeUntil"]), 0)
        self.assertTrue(wait_until(lambda: len(self.notifications()) >= 2))
        self.assertEqual(self.notifications(), [
            ("깨어 있기 켜짐", task + " 작업이 끝날 때까지 컴퓨터가 잠들지 않아요."),
            ("작업이 끝났어요", task + " 작업이 끝나 깨어 있기도 꺼졌어요. 이제 컴퓨터가 평소처럼 "
             "잠들 수 있어요.")])
        lines = log_lines()
        self.assertIn("잠자기 방지 켜짐 (작업: %s)" % task, lines)
        self.assertEqual(lines[lines.index("작업 끝남: " + task) + 1], "잠자기 방지 꺼짐")

    def test_keep_awake_lasts_for_the_last_of_several_tasks_unless_the_user_takes_over(self):
        first, second = (subprocess.Popen(["sleep", "60"]) for _ in range(2))
        self.procs += [first, second]
        for p in (first, second):
            self.agent.AwakeWhile(dbus.UInt32(p.pid))
        self.assertEqual(str(self.props()["AwakeStatus"]),
                         "sleep (PID %d) 외 1개 작업이 끝날 때까지 깨어 있어요" % second.pid)
        second.kill()
        second.wait()
        self.assertTrue(wait_until(lambda: str(self.props()["AwakeStatus"]) ==
                                   "sleep (PID %d) 작업이 끝날 때까지 깨어 있어요" % first.pid))
        self.assertTrue(self.held())
        # A duration chosen by the user replaces the task: its end no longer stops anything.
        self.agent.SetAwake(dbus.Int32(15))
        first.kill()
        first.wait()
        time.sleep(1.5)
        self.assertTrue(self.held())
        self.assertIn(str(self.props()["AwakeStatus"]), ("15분 남음", "14분 남음"))
        self.assertNotIn("작업이 끝났어요", [title for title, _ in self.notifications()])

    def test_lock_raises_the_agents_lock_and_nothing_lifts_it(self):
        self.agent.Lock()
        self.assertTrue(wait_until(keyboard_held, 10), "no lock after Lock()")
        self.assertTrue(wait_until(lambda: bool(self.props()["Locked"])))
        self.assertTrue(pump(lambda: {"Locked": True} in self.changes))
        lines = log_lines()
        self.assertEqual(lines[lines.index("잠금 원인: 명령") + 1], "잠금")
        # Switching keep-awake does not lift it either.
        self.agent.SetAwake(dbus.Int32(-1))
        self.assertTrue(bool(self.props()["Locked"]))

    def test_the_words_ask_the_running_agent(self):
        cases = [
            (["awake"], "꺼짐\n"),
            (["awake", "15"], "15분 남음\n"),
            (["awake", "on"], "끌 때까지 계속 깨어 있어요\n"),
            (["awake", "toggle"], "꺼짐\n"),
            (["awake", "off"], "꺼짐\n"),
            (["awake", "toggle"], "1시간 0분 남음\n"),
        ]
        for args, out in cases:
            with self.subTest(args=args):
                r = self.words(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, out, ""))
        self.assertTrue(self.held())
        self.assertEqual(self.notifications()[:2],
                         [("깨어 있기 켜짐", "15분 동안 컴퓨터가 잠들지 않아요."),
                          ("깨어 있기 켜짐", "끌 때까지 컴퓨터가 잠들지 않아요.")])

        for args in (["awake", "bogus"], ["awake", "-1"], ["awake", "1", "2"], ["awake", "+5"],
                     ["awake", "--while"], ["awake", "--while", "x"], ["awake", "--while", "0"],
                     ["awake", "--"], ["awake", "ON"]):
            with self.subTest(args=args):
                r = self.words(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (1, USAGE, ""))

        r = self.words("lock", "--agent")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        self.assertTrue(wait_until(keyboard_held, 10), "no lock after lock --agent")
        self.assertIn("잠금 원인: 명령", log_lines())

    def test_awake_while_a_command_runs(self):
        r = self.words("awake", "--", "sh", "-c", "exit 7")
        self.assertEqual(r.returncode, 7, r.stderr)
        self.assertTrue(wait_until(lambda: not self.held(), 5))

        run = subprocess.Popen([BIN, "awake", "--", "sh", "-c", "sleep 2; exit 3"], env=self.env)
        self.procs.append(run)
        self.assertTrue(wait_until(self.held, 10), "the agent held nothing for the command")
        self.assertRegex(str(self.props()["AwakeStatus"]), r"^sh \(PID \d+\) 작업이")
        self.assertEqual(run.wait(30), 3)
        self.assertTrue(wait_until(lambda: not self.held(), 5))
        self.assertEqual(self.notifications()[-1][0], "작업이 끝났어요")

        # Signals sent to the command line reach the command, which answers as it will.
        cases = [(signal.SIGTERM, ["sleep", "60"], 128 + signal.SIGTERM),
                 (signal.SIGHUP, ["sleep", "60"], 128 + signal.SIGHUP),
                 (signal.SIGINT, ["sh", "-c", "trap 'kill $!; exit 5' INT; sleep 60 & wait"], 5)]
        for sent, command, status in cases:
            with self.subTest(signal=sent):
                run = subprocess.Popen([BIN, "awake", "--", *command], env=self.env)
                self.procs.append(run)
                self.assertTrue(wait_until(self.held, 10))
                run.send_signal(sent)
                self.assertEqual(run.wait(30), status)
                self.assertTrue(wait_until(lambda: not self.held(), 5))

        for command, status, message in [(["no-such-command-here"], 127, "명령을 찾을 수 없어요"),
                                         (["/"], 126, "명령을 실행할 수 없어요")]:
            r = self.words("awake", "--", *command)
            self.assertEqual(r.returncode, status)
            self.assertTrue(r.stderr.startswith(message), r.stderr)

    def test_awake_while_pid_leaves_it_to_the_agent(self):
        sleeper = subprocess.Popen(["sleep", "60"])
        self.procs.append(sleeper)
        r = self.words("awake", "--while", str(sleeper.pid))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "sleep (PID %d) 작업이 끝날 때까지 깨어 있어요\n" % sleeper.pid)
        self.assertTrue(self.held())
        sleeper.kill()
        sleeper.wait()
        self.assertTrue(wait_until(lambda: not self.held(), 5))
        pid = gone_pid()
        r = self.words("awake", "--while", str(pid))
        self.assertEqual((r.returncode, r.stderr),
                         (1, "PID %d인 프로세스가 없거나 이미 끝났어요\n" % pid))

    def status_menu(self, last_id=None):
        """The status menu freshly filled, as a host has it when it opens: the menu and the
        keep-awake item's id and label."""
        watcher = self.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        service = str(watcher.Get("org.kde.StatusNotifierWatcher",
                                  "RegisteredStatusNotifierItems",
                                  dbus_interface=dbus.PROPERTIES_IFACE)[0])
        item = self.bus.get_object(service, "/StatusNotifierItem")
        path = item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
        menu = dbus.Interface(self.bus.get_object(service, path), "com.canonical.dbusmenu")
        menu.AboutToShow(0)
        found = {}

        def filled():
            # Each opening fills the menu anew, with new ids: one of the last filling would
            # click nothing.
            found.clear()
            layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"))[1]
            stack = [layout]
            while stack:
                item_id, props, children = stack.pop()
                label = str(props.get("label", ""))
                if label.startswith("깨어 있기 (") or label.startswith("깨어 있기 · "):
                    found["awake"] = (int(item_id), label)
                if label == "brelwick 종료":
                    found["quit"] = True
                stack.extend(children)
            return "quit" in found and found.get("awake", (last_id,))[0] != last_id
        self.assertTrue(wait_until(filled))
        return menu, found["awake"]

    def test_a_second_awake_word_racing_a_menu_click(self):
        """Each round sends a keep-awake request and a click on the menu's keep-awake item at
        once, in either order; once both are handled, logind, the agent's properties, the
        tray and the notifications must all tell the same state."""
        rng = random.Random(23)
        titles = {True: "깨어 있기 켜짐", False: "깨어 있기 꺼짐"}

        def switches(lines):
            return [l.startswith("잠자기 방지 켜짐") for l in lines
                    if l.startswith("잠자기 방지 켜짐") or l == "잠자기 방지 꺼짐"]
        item = None
        for n in range(16):
            was_on = int(self.props()["AwakeUntil"]) != 0
            menu, (item, label) = self.status_menu(item)
            self.assertEqual(label.startswith("깨어 있기 · "), was_on, label)
            posted = len(self.notifications())
            logged = len(log_lines())
            # Toggling twice must land where it started whatever the order; the fixed
            # requests land on either side, but every service must agree on which.
            request = ["toggle", "toggle", "on", "off", "15"][n % 5]
            click_first = rng.random() < 0.5

            def click():
                menu.Event(item, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           ignore_reply=True)
            with self.subTest(round=n, request=request, click_first=click_first):
                if n % 3 == 2 and request == "toggle":
                    # Through the interface itself: both calls on the bus before either is
                    # answered.
                    if click_first:
                        click()
                    self.agent.ToggleAwake(ignore_reply=True)
                    if not click_first:
                        click()
                    self.props()  # answered after the toggle
                else:
                    if click_first:
                        click()
                    word = subprocess.Popen([BIN, "awake", request], env=self.env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            text=True)
                    self.procs.append(word)
                    if not click_first:
                        # Somewhere in the word's start, its call or its answer.
                        time.sleep(rng.uniform(0.0, 0.15))
                        click()
                    _, err = word.communicate(timeout=30)
                    self.assertEqual(word.returncode, 0, err)
                # Calls on one connection are handled in order: past these, the click was.
                for _ in range(2):
                    menu.GetLayout(0, 0, dbus.Array([], signature="s"))

                changes = switches(log_lines()[logged:])
                if request == "toggle":
                    self.assertEqual(changes, [not was_on, was_on])
                else:
                    self.assertIn(len(changes), (1, 2), changes)
                on = int(self.props()["AwakeUntil"]) != 0
                self.assertEqual(changes[-1], on)
                # Every switch is announced, in order, and nothing else is.
                self.assertTrue(wait_until(lambda: len(self.notifications()) >= posted +
                                           len(changes), 5), self.notifications()[posted:])
                self.assertEqual([t for t, _ in self.notifications()[posted:]],
                                 [titles[c] for c in changes])
                self.assertTrue(wait_until(lambda: self.held() == on, 5),
                                (self.inhibitors(), self.props()))
                self.assertLessEqual(self.inhibitors().count("brelwick"), 1, self.inhibitors())
                tip, labels = self.tray()
                self.assertEqual(tip.startswith("brelwick · 잠자기 방지 "), on, tip)
                self.assertEqual(any(l.startswith("깨어 있기 · ") for l in labels), on, labels)
        # Nothing was left pending: the last state still holds a moment later.
        time.sleep(0.5)
        self.assertEqual(self.held(), int(self.props()["AwakeUntil"]) != 0)
        self.assertLessEqual(self.inhibitors().count("brelwick"), 1)


class NoAgent(Peers):
    def test_words_that_ask_the_agent_say_there_is_none(self):
        for env in (self.env, dict(self.env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")):
            for args in (["awake"], ["awake", "on"], ["awake", "off"], ["awake", "toggle"],
                         ["awake", "30"], ["lock", "--agent"]):
                with self.subTest(args=args, bus=env["DBUS_SESSION_BUS_ADDRESS"]):
                    r = subprocess.run([BIN, *args], env=env, capture_output=True, text=True,
                                       timeout=30)
                    self.assertEqual((r.returncode, r.stdout, r.stderr), (3, "", NO_AGENT))
        self.assertFalse(keyboard_held())

    def test_without_an_agent_the_command_holds_the_inhibitor_itself(self):
        run = subprocess.Popen([BIN, "awake", "--", "sh", "-c", "sleep 2; exit 7"], env=self.env)
        self.procs.append(run)
        self.assertTrue(wait_until(self.held, 10), "nothing held while the command ran")
        self.assertEqual(run.wait(30), 7)
        self.assertTrue(wait_until(lambda: not self.held(), 5))

        sleeper = subprocess.Popen(["sleep", "60"])
        self.procs.append(sleeper)
        watch = subprocess.Popen([BIN, "awake", "--while", str(sleeper.pid)], env=self.env,
                                 stderr=subprocess.PIPE, text=True)
        self.procs.append(watch)
        self.assertTrue(wait_until(self.held, 10))
        sleeper.kill()
        sleeper.wait()
        self.assertEqual(watch.wait(10), 0)
        self.assertEqual(watch.stderr.read(), "에이전트가 없어 이 명령이 PID %d 프로세스가 끝날 때까지 "
                         "잠자기를 막아요\n" % sleeper.pid)
        self.assertTrue(wait_until(lambda: not self.held(), 5))

    def test_other_lock_arguments_keep_the_terminal_lock(self):
        # Without a password the terminal lock refuses on its own, asking no agent.
        os.remove(os.path.join(os.environ["XDG_DATA_HOME"], "brelwick", "password.json"))
        for args in (["lock", "--agent", "--dev", "1"], ["lock", "--dev", "1", "--agent"]):
            with self.subTest(args=args):
                r = self.words(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (1, "먼저 'Brelwick set-password'로 비밀번호를 정하세요\n", ""))

if __name__ == "__main__":
    unittest.main(verbosity=2)

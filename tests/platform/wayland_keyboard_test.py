#!/usr/bin/env python3
"""The keyboard of our own Wayland surfaces in headless sway: wtype types through a virtual
keyboard with a keymap of its own making for each run, and the probe prints the Qt key
events each key turns into."""

import json
import os
import queue
import subprocess
import sys
import threading
import time
import unittest

from headless_sway import HeadlessSway

PROBE = os.environ["BRELWICK_KEYBOARD_PROBE"]

# Qt's values (qnamespace.h).
KEY_RETURN, KEY_ENTER, KEY_BACKSPACE = 0x01000004, 0x01000005, 0x01000003
KEY_ESCAPE, KEY_TAB, KEY_DELETE = 0x01000000, 0x01000001, 0x01000007
KEY_LEFT, KEY_F1, KEY_F24, KEY_SHIFT = 0x01000012, 0x01000030, 0x01000047, 0x01000020
KEY_BACKTAB, KEY_HOME, KEY_CAPSLOCK, KEY_META = 0x01000002, 0x01000010, 0x01000024, 0x01000022
KEY_VOLUMEMUTE, KEY_DEAD_ACUTE = 0x01000071, 0x01001251
SHIFT, CONTROL, META, KEYPAD = 0x02000000, 0x04000000, 0x10000000, 0x20000000
# Each run ends with this key, so that its release says the run's events are all in.
END = ["-k", "F24"]
XKB_KEY_F24 = 0xffd5


class SwayKeyboard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sway = HeadlessSway()
        cls.env = dict(os.environ, WAYLAND_DISPLAY=cls.sway.display, QT_QPA_PLATFORM="offscreen",
                       LANG="C.UTF-8")
        for name in ("LC_ALL", "LC_CTYPE", "DISPLAY"):
            cls.env.pop(name, None)
        # A keyboard present throughout, so that the seat keeps its keyboard between runs
        # and the probe's one wl_keyboard sees every run's keymap in turn.
        cls.holder = subprocess.Popen(["wtype", "-s", "600000"], env=cls.env)
        cls.probe = subprocess.Popen([PROBE], env=cls.env, stdout=subprocess.PIPE, text=True)
        cls.lines = queue.Queue()
        threading.Thread(target=cls._read, daemon=True).start()
        cls.until(lambda e: e.get("event") == "enter" and e["ours"])

    @classmethod
    def tearDownClass(cls):
        for proc in (cls.probe, cls.holder):
            proc.kill()
            proc.wait()
        cls.sway.close()

    @classmethod
    def _read(cls):
        for line in cls.probe.stdout:
            cls.lines.put(json.loads(line))
        cls.lines.put(None)

    @classmethod
    def until(cls, done, seconds=20.0):
        """The events up to and with the first that done accepts."""
        seen = []
        deadline = time.monotonic() + seconds
        while True:
            try:
                event = cls.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"not seen in {seconds} s; seen: {seen}") from None
            if event is None:
                raise AssertionError(f"the probe ended: {cls.probe.wait()}; seen: {seen}")
            seen.append(event)
            if done(event):
                return seen

    def type(self, *args):
        """The key events of one wtype run, the end key's left out."""
        subprocess.run(["wtype", *args, *END], env=self.env, check=True, timeout=30)
        events = self.until(lambda e: e.get("event") == "release" and e["sym"] == XKB_KEY_F24)
        keys = [e for e in events if e["event"] in ("press", "release")]
        self.assertTrue(all(e["ours"] for e in keys), keys)
        return [e for e in keys if e["sym"] != XKB_KEY_F24]

    def presses(self, *args):
        return [(e["key"], e["mods"], e["text"]) for e in self.type(*args)
                if e["event"] == "press"]

    def keyboard_config(self, **settings):
        for name, value in settings.items():
            self.sway.msg("input", "type:keyboard", name, str(value))

    def test_keys_arrive_as_qt_names_them_with_their_text(self):
        cases = [
            ("ASCII", ["Ab1!"],
             [(ord("A"), 0, "A"), (ord("B"), 0, "b"), (ord("1"), 0, "1"), (ord("!"), 0, "!")]),
            ("Shift", ["-M", "shift", "-k", "Left", "-m", "shift"], [(KEY_LEFT, SHIFT, "")]),
            ("Ctrl+a", ["-M", "ctrl", "a", "-m", "ctrl"], [(ord("A"), CONTROL, "\x01")]),
            ("Hangul", ["한글"], [(0xD55C, 0, "한"), (0xAE00, 0, "글")]),
            ("dead key, composed", ["-k", "dead_acute", "-k", "e"],
             [(KEY_DEAD_ACUTE, 0, ""), (0xC9, 0, "é")]),
            # Not a sequence of the table: the breaking key is not typed, the next one is.
            ("dead key, cancelled", ["-k", "dead_acute", "-k", "q", "-k", "x"],
             [(KEY_DEAD_ACUTE, 0, ""), (ord("X"), 0, "x")]),
            ("editing keys",
             ["-k", "Return", "-k", "BackSpace", "-k", "Escape", "-k", "Tab", "-k", "Delete"],
             [(KEY_RETURN, 0, "\r"), (KEY_BACKSPACE, 0, "\b"), (KEY_ESCAPE, 0, "\x1b"),
              (KEY_TAB, 0, "\t"), (KEY_DELETE, 0, "\x7f")]),
            ("numeric pad", ["-k", "KP_Enter", "-k", "KP_1"],
             [(KEY_ENTER, KEYPAD, "\r"), (ord("1"), KEYPAD, "1")]),
            ("named keys",
             ["-k", "ISO_Left_Tab", "-k", "Home", "-k", "KP_Home", "-k", "Caps_Lock", "-k",
              "Super_L", "-k", "XF86AudioMute"],
             [(KEY_BACKTAB, 0, ""), (KEY_HOME, 0, ""), (KEY_HOME, KEYPAD, ""),
              (KEY_CAPSLOCK, 0, ""), (KEY_META, META, ""), (KEY_VOLUMEMUTE, 0, "")]),
            # Qt counts a modifier key's own press in the event's modifiers.
            ("no text", ["-k", "F1", "-k", "Shift_L"],
             [(KEY_F1, 0, ""), (KEY_SHIFT, SHIFT, "")]),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.presses(*args), expected)

    def test_each_press_is_released_with_the_native_codes(self):
        events = self.type("-M", "ctrl", "z", "-m", "ctrl")
        self.assertEqual([(e["event"], e["key"]) for e in events],
                         [("press", ord("Z")), ("release", ord("Z"))])
        press, release = events
        self.assertEqual((press["sym"], release["sym"]), (ord("z"), ord("z")))
        self.assertEqual(press["code"], release["code"])
        # The XKB state's mods: Control is the third.
        self.assertEqual(press["native"], 0x4)
        self.assertFalse(any(e["repeat"] for e in events))

    def test_each_runs_keymap_is_followed(self):
        # wtype gives the first character of each run the same keycode.
        first = self.type("é")
        second = self.type("z")
        self.assertEqual(first[0]["code"], second[0]["code"])
        self.assertEqual((first[0]["text"], second[0]["text"]), ("é", "z"))

    def test_a_held_key_repeats_at_the_compositors_rate_until_released(self):
        self.keyboard_config(repeat_delay=200, repeat_rate=25)
        events = self.type("-P", "a", "-s", "800", "-p", "a")
        kinds = [(e["event"], e["repeat"]) for e in events]
        # About 15 in 600 ms at 25 a second; a loaded machine may see fewer.
        repeats = kinds.count(("press", True))
        self.assertGreaterEqual(repeats, 3, kinds)
        self.assertEqual(kinds, [("press", False)] + [("release", True), ("press", True)] *
                         repeats + [("release", False)])
        self.assertTrue(all(e["text"] == "a" for e in events))

        # Another key ends the repeat of the first.
        events = self.type("-P", "a", "-s", "600", "-P", "b", "-s", "600", "-p", "b", "-p", "a")
        after_b = events[[e["text"] for e in events].index("b"):]
        self.assertFalse([e for e in after_b if e["text"] == "a" and e["repeat"]], events)
        self.assertTrue([e for e in after_b if e["text"] == "b" and e["repeat"]], events)

        # No repeat at rate 0, nor for a release sooner than the delay.
        for delay, rate in ((200, 0), (3000, 25)):
            with self.subTest(delay=delay, rate=rate):
                self.keyboard_config(repeat_delay=delay, repeat_rate=rate)
                events = self.type("-P", "a", "-s", "800", "-p", "a")
                self.assertEqual([(e["event"], e["repeat"]) for e in events],
                                 [("press", False), ("release", False)])


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)

#!/usr/bin/env python3
"""Time from the press of the lock hot key to the keyboard grab of the lock it raises, with
the real agent resident (each lock lifted by typing the password), against a resident
LockController locked straight through a FIFO: the difference is what the hot-key path adds
(key delivery, the queued dispatch, lockNow)."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import harness
from benchlib import wait_for_agent

build = sys.argv[1]
runs = int(os.environ.get("HOTKEY_BENCH_RUNS", "15"))
brelwick = os.path.join(build, "src/app/brelwick")
keyprobe = os.path.join(build, "bench/bench_hotkey_probe")
xprobe = os.path.join(build, "bench/bench_xprobe")
driver = os.path.join(build, "bench/bench_lock_driver")
PASSWORD = "bench-pass"


def keyboard_free(env):
    subprocess.run([xprobe, "wait-ungrab", "10"], env=env, check=True, capture_output=True)


def report(name, times):
    if not times:
        print(f"{name:34s} no grab seen")
        return None
    m = statistics.median(times)
    print(f"{name:34s} grab median {m:6.2f} ms  (min {min(times):.2f}, max {max(times):.2f}, "
          f"{len(times)}/{runs} runs)")
    return m


home = tempfile.mkdtemp(prefix="brelwick-hotkey.")
# The harness's helpers keep their files where the environment says.
os.environ.update(HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
                  XDG_STATE_HOME=home + "/state", XDG_CACHE_HOME=home + "/cache")
bus = harness.PrivateBus()
env = bus.environ(QT_QPA_PLATFORM="xcb")
procs = []
try:
    harness.set_password(PASSWORD, binary=brelwick, env=env)
    # The agent locks on ctrl+alt+l (L is key code 37, control 0x1000, option 0x800).
    harness.write_settings({"idleMinutes": 0, "lockKey": harness.shortcut(37, 0x1000 | 0x800)})
    agent = subprocess.Popen([brelwick, "agent", "--login-item"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(agent)
    if not wait_for_agent():
        sys.exit("hotkey_bench: the agent did not start")

    hotkey = []
    for i in range(runs + 1):
        out = subprocess.run([keyprobe, "10", "Control_L", "Alt_L", "l"], env=env,
                             capture_output=True, text=True).stdout.strip()
        if out != "-" and i > 0:  # the first lock pays for first use: not counted
            hotkey.append(float(out))
        subprocess.run(["xdotool", "type", "--delay", "5", PASSWORD], env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        keyboard_free(env)
        time.sleep(0.3)
    agent.terminate()
    agent.wait(timeout=10)

    work = home + "/warm"
    os.makedirs(work)
    subprocess.run([driver, "pictures", work, "1920", "1080"], env=env, check=True)
    fifo = work + "/trigger"
    os.mkfifo(fifo)
    resident = subprocess.Popen([driver, "warm", fifo, work + "/desktop.jpg"], env=env,
                                stdout=subprocess.PIPE, text=True)
    procs.append(resident)
    resident.stdout.readline()
    time.sleep(0.3)
    warm = []
    for i in range(runs + 1):
        out = subprocess.run([xprobe, "time-lock", "10", "", "--trigger", fifo], env=env,
                             capture_output=True, text=True).stdout.split()
        if len(out) > 1 and out[1] != "-" and i > 0:
            warm.append(float(out[1]))
        keyboard_free(env)
        time.sleep(0.1)
    with open(fifo, "w") as f:
        f.write("q")
    resident.wait(timeout=10)

    print(f"median of {runs} runs each, after one uncounted run")
    h = report("hot key -> agent's lock", hotkey)
    w = report("warm: LockController.lock()", warm)
    print("goal: hot key to keyboard grabbed <= 10 ms median")
    if h and w:
        print(f"ratio: hot key {h / w:.2f}x warm lock ({h - w:+.2f} ms for the hot-key path)")
finally:
    for p in reversed(procs):
        if p.poll() is None:
            p.kill()
        p.wait()
    bus.close()
    shutil.rmtree(home, ignore_errors=True)

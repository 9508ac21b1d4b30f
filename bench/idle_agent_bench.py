#!/usr/bin/env python3
"""An idle agent (default settings, tray shown) over a minute: context switches, CPU time
and resident memory; the same with the idle lock set, and with a hot corner set, with the
pointer still and moving; against a bare QSystemTrayIcon program and the caffeine tray
indicator (Debian package "caffeine", which scripts/install-deps installs for this bench).
Each runs alone on a private bus with a StatusNotifierWatcher, so all export their icon the
same way. With nothing due the agent should wake at most twice and spend at most 1 ms of
CPU a minute."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import harness

build = sys.argv[1]
seconds = float(os.environ.get("IDLE_BENCH_SECONDS", "60"))
settle = 5.0
source = harness.source_dir()
PY = "/usr/bin/python3"


def tree(pid):
    """The process and its children (caffeine's indicator may fork)."""
    pids = [pid]
    try:
        with open(f"/proc/{pid}/task/{pid}/children", encoding="utf-8") as f:
            for child in f.read().split():
                pids += tree(int(child))
    except OSError:
        pass
    return pids


def sample(pid):
    """Per thread: (context switches, CPU ms); and the resident set in MB."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            switches = 0
            with open(f"/proc/{pid}/task/{tid}/status", encoding="utf-8") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split(":")[1])
            with open(f"/proc/{pid}/task/{tid}/schedstat", encoding="utf-8") as f:
                cpu_ms = int(f.read().split()[0]) / 1e6
        except OSError:
            continue
        threads[(pid, tid)] = (switches, cpu_ms)
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS"))
    return threads, rss / 1024.0


def watch(pid, span):
    """Sums what every thread did over the span, threads born or ended within it included
    (an ended thread counts up to its last sample, one second apart)."""
    first, last = {}, {}
    for p in tree(pid):
        first.update(sample(p)[0])
    deadline = time.monotonic() + span
    rss = 0.0
    while time.monotonic() < deadline:
        time.sleep(1.0)
        rss = 0.0
        for p in tree(pid):
            threads, r = sample(p)
            rss += r
            last.update(threads)
    switches = sum(v[0] - first.get(k, (0, 0))[0] for k, v in last.items())
    cpu = sum(v[1] - first.get(k, (0, 0))[1] for k, v in last.items())
    return switches, cpu, rss


def mover(env, stop):
    """Device motion, as a hand on the mouse makes: a few pixels ten times a second, sweeping
    back and forth across the middle of the screen, never into a corner."""
    step, travelled = 3, 0
    while not stop.wait(0.1):
        subprocess.run(["xdotool", "mousemove_relative", "--", str(step), "0"], env=env)
        travelled += abs(step)
        if travelled >= 600:
            step, travelled = -step, 0


def measure(name, args, settings=None, moving=False):
    home = tempfile.mkdtemp(prefix="brelwick-idle.")
    # The harness's helpers keep their files where the environment says.
    os.environ.update(HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
                      XDG_STATE_HOME=home + "/state", XDG_CACHE_HOME=home + "/cache")
    harness.write_password_record(rounds=1)
    # Default settings but the idle lock, which the goal takes as off.
    harness.write_settings(settings or {"idleMinutes": 0})
    bus = harness.PrivateBus()
    env = bus.environ(QT_QPA_PLATFORM="xcb")
    watcher = subprocess.Popen([PY, source + "/tests/dbus/sni_watcher.py"], env=env,
                               stdout=subprocess.PIPE, text=True)
    watcher.stdout.readline()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stop = threading.Event()
    hand = threading.Thread(target=mover, args=(env, stop)) if moving else None
    if moving:
        subprocess.run(["xdotool", "mousemove", "660", "540"], env=env, check=True)
    try:
        if hand:
            hand.start()
        time.sleep(settle)
        if proc.poll() is not None:
            print(f"{name:>24}: exited early ({proc.returncode})")
            return None
        switches, cpu, rss = watch(proc.pid, seconds)
    finally:
        stop.set()
        if hand:
            hand.join()
        for p in (proc, watcher):
            p.kill()
            p.wait()
        bus.close()
        shutil.rmtree(home, ignore_errors=True)
    switches *= 60.0 / seconds
    cpu *= 60.0 / seconds
    print(f"{name:>24}: {switches:6.1f} wakeups/min  {cpu:6.2f} ms CPU/min  {rss:6.1f} MB RSS")
    return switches, cpu, rss


agent = [os.path.join(build, "src/app/brelwick"), "agent", "--login-item"]
corner_set = {"idleMinutes": 0, "hotCorner": 1}
GOAL_WAKEUPS, GOAL_CPU = 2.0, 1.0


def goal(name, figures):
    if figures:
        met = figures[0] <= GOAL_WAKEUPS and figures[1] <= GOAL_CPU
        print(f"{name:>24}: {'within' if met else 'over'} the goal "
              f"(<= {GOAL_WAKEUPS:.0f} wakeups, <= {GOAL_CPU:.0f} ms CPU a minute)")


results = {}
results["brelwick"] = measure("brelwick", agent)
goal("brelwick", results["brelwick"])
# The idle lock waits on the X server's idle alarm, not on a poll.
idle_set = measure("+ idle lock (5 min)", agent, {"idleMinutes": 5})
goal("+ idle lock", idle_set)
# The hot corner waits on barriers at the corner: only reaching it wakes the agent.
corner = measure("+ corner", agent, corner_set)
goal("+ corner", corner)
moving = measure("pointer moving", agent, moving=True)
corner_moving = measure("+ corner, pointer moving", agent, corner_set, moving=True)
if moving and corner_moving:
    print(f"while the pointer moves the corner adds {corner_moving[0] - moving[0]:.1f} "
          f"wakeups/min and {corner_moving[1] - moving[1]:.2f} ms CPU/min")
results["bare tray"] = measure("bare tray", [os.path.join(build, "bench/bench_bare_tray")])
caffeine = shutil.which("caffeine-indicator")
if caffeine:
    results["caffeine"] = measure("caffeine", [caffeine])
else:
    print("  caffeine: not installed (apt-get install caffeine), skipped")
ours = results["brelwick"]
for peer, figures in results.items():
    if peer == "brelwick" or not ours or not figures:
        continue
    ratios = [f"{o / p:.2f}x" if p else "n/a (peer at 0)" for o, p in zip(ours, figures)]
    print(f"brelwick / {peer}: wakeups {ratios[0]}, CPU {ratios[1]}, RSS {ratios[2]}")

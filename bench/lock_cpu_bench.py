#!/usr/bin/env python3
"""CPU time and wakeups of a raised lock left alone, and under a client that raises its own
window about a thousand times a second, for `brelwick lock` and i3lock on one Xvfb, with two
1920x1080 monitors when the display has room for them. Rounds alternate between the two.

usage: lock_cpu_bench.py BRELWICK XPROBE"""

import os
import shutil
import statistics
import subprocess
import sys
import time

from benchlib import set_password, stop

brelwick, probe = sys.argv[1], sys.argv[2]
idle_seconds = float(os.environ.get("LOCK_CPU_IDLE_SECONDS", "30"))
attack_seconds = float(os.environ.get("LOCK_CPU_ATTACK_SECONDS", "10"))



def sample(pid):
    """Per thread: CPU seconds and context switches (each time a thread sleeps and wakes
    again counts once)."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                cpu = int(f.read().split()[0]) / 1e9
            switches = 0
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches",
                                        "nonvoluntary_ctxt_switches")):
                        switches += int(line.split(":")[1])
        except OSError:
            continue
        threads[tid] = (cpu, switches)
    return threads


def watch(pid, seconds):
    """CPU seconds and context switches over seconds, sampled every second so that a thread
    ending (Qt's pool lets idle threads go after 30 s) counts up to its last sample."""
    first, last = {}, {}
    deadline = time.monotonic() + seconds
    while True:
        for tid, figures in sample(pid).items():
            first.setdefault(tid, figures)
            last[tid] = figures
        left = deadline - time.monotonic()
        if left <= 0:
            break
        time.sleep(min(1.0, left))
    cpu = sum(last[t][0] - first[t][0] for t in last)
    switches = sum(last[t][1] - first[t][1] for t in last)
    return cpu, switches


WINDOWS = (f"left alone, s 1-{1 + idle_seconds:.0f}",
           f"left alone, s {1 + idle_seconds:.0f}-{1 + 2 * idle_seconds:.0f}",
           f"raising client, {attack_seconds:.0f} s")


def measure(command):
    """CPU in ms per 30 s and wakeups per second of one lock, for each of WINDOWS in turn."""
    locker = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        subprocess.run([probe, "wait-grab", "10"], check=True, capture_output=True)
        time.sleep(1.0)  # the first second raises and paints; not what is measured here
        figures = []
        for window, seconds in zip(WINDOWS, (idle_seconds, idle_seconds, attack_seconds)):
            loop = (subprocess.Popen([probe, "raise-loop", str(seconds)],
                                     stdout=subprocess.DEVNULL)
                    if window == WINDOWS[2] else None)
            cpu, switches = watch(locker.pid, seconds)
            if loop:
                loop.wait(timeout=30)
            figures.append((cpu / seconds * 30 * 1000, switches / seconds))
        return figures
    finally:
        stop(locker)
        subprocess.run([probe, "wait-ungrab", "10"], capture_output=True)


def screen_size():
    out = subprocess.run(["xrandr"], capture_output=True, text=True).stdout
    current = out.split("current", 1)[1].split(",", 1)[0].split("x")
    return int(current[0]), int(current[1])


set_password(brelwick, "bench-pass")
monitors = []
if screen_size()[0] >= 3840:
    for name, geometry, output in (("cpu-left", "1920/508x1080/286+0+0", "screen"),
                                   ("cpu-right", "1920/508x1080/286+1920+0", "none")):
        subprocess.run(["xrandr", "--setmonitor", name, geometry, output], check=True)
        monitors.append(name)
rounds = int(os.environ.get("LOCK_CPU_ROUNDS", "3"))
commands = {"brelwick lock": [brelwick, "lock"]}
if shutil.which("i3lock"):
    commands["i3lock -n -c 000000"] = ["i3lock", "-n", "-c", "000000"]
try:
    print(f"{len(monitors) or 1} monitor(s); median of {rounds} alternating rounds; "
          "CPU in ms per 30 s, wakeups per second over all threads")
    figures = {command: [] for command in commands}
    for _ in range(rounds):
        for command, args in commands.items():
            figures[command].append(measure(args))
    for i, window in enumerate(WINDOWS):
        line = f"{window:26s}:"
        for command, rounds_of in figures.items():
            cpu = statistics.median(r[i][0] for r in rounds_of)
            wakeups = statistics.median(r[i][1] for r in rounds_of)
            line += f"   {command} {cpu:7.1f} ms, {wakeups:6.2f} wakeups/s"
        print(line, flush=True)
    print("goal, left alone: <= 15 ms CPU per 30 s and <= 2 wakeups/s (the caret rests "
          "after 10 s without a key)")
finally:
    for name in monitors:
        subprocess.run(["xrandr", "--delmonitor", name], capture_output=True)

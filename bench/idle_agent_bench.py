#!/usr/bin/env python3
"""An idle agent (default settings, tray shown) over a minute: context switches, CPU time
and resident memory, against a bare QSystemTrayIcon program and the caffeine tray indicator
(Debian package "caffeine", installed by hand: it is a peer of this bench only). Each runs
alone on a private bus with a StatusNotifierWatcher, so all export their icon the same way."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

build = sys.argv[1]
seconds = float(os.environ.get("IDLE_BENCH_SECONDS", "60"))
settle = 5.0
here = os.path.dirname(os.path.abspath(__file__))
source = os.path.dirname(here)
PY = "/usr/bin/python3"
TICKS = os.sysconf("SC_CLK_TCK")


def sample(pid):
    status = {}
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        for line in f:
            key, _, value = line.partition(":")
            status[key] = value.strip()
    with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu_ms = (int(fields[11]) + int(fields[12])) * 1000.0 / TICKS
    switches = int(status["voluntary_ctxt_switches"]) + int(status["nonvoluntary_ctxt_switches"])
    return switches, cpu_ms, int(status["VmRSS"].split()[0]) / 1024.0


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


def measure(name, args):
    home = tempfile.mkdtemp(prefix="brelwick-idle.")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_DATA_HOME=home + "/data", XDG_STATE_HOME=home + "/state",
               XDG_CACHE_HOME=home + "/cache", QT_QPA_PLATFORM="xcb")
    os.makedirs(home + "/data/brelwick")
    with open(home + "/data/brelwick/password.json", "w", encoding="utf-8") as f:
        json.dump({"salt": "AAAA", "hash": "AAAA", "rounds": 1}, f)
    os.makedirs(home + "/config/brelwick")
    # Default settings but the idle lock, which the goal takes as off.
    with open(home + "/config/brelwick/defaults.json", "w", encoding="utf-8") as f:
        json.dump({"idleMinutes": 0}, f)
    daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + source + "/tests/dbus/session.conf",
                               "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    address = daemon.stdout.readline().strip()
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    env["DBUS_SYSTEM_BUS_ADDRESS"] = address
    watcher = subprocess.Popen([PY, source + "/tests/dbus/sni_watcher.py"], env=env,
                               stdout=subprocess.PIPE, text=True)
    watcher.stdout.readline()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        if proc.poll() is not None:
            print(f"{name:>10}: exited early ({proc.returncode})")
            return None
        start = [sample(p) for p in tree(proc.pid)]
        time.sleep(seconds)
        end = [sample(p) for p in tree(proc.pid)]
    finally:
        for p in (proc, watcher, daemon):
            p.kill()
            p.wait()
        shutil.rmtree(home, ignore_errors=True)
    per_min = 60.0 / seconds
    switches = (sum(e[0] for e in end) - sum(s[0] for s in start)) * per_min
    cpu = (sum(e[1] for e in end) - sum(s[1] for s in start)) * per_min
    rss = sum(e[2] for e in end)
    print(f"{name:>10}: {switches:6.1f} wakeups/min  {cpu:6.1f} ms CPU/min  {rss:6.1f} MB RSS")
    return switches, cpu, rss


results = {}
results["brelwick"] = measure("brelwick", [os.path.join(build, "src/app/brelwick"), "agent",
                                           "--login-item"])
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
    ratios = [o / p if p else float("inf") for o, p in zip(ours, figures)]
    print(f"brelwick / {peer}: wakeups {ratios[0]:.2f}x, CPU {ratios[1]:.2f}x, RSS {ratios[2]:.2f}x")

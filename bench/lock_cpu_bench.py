#!/usr/bin/env python3
"""CPU time of a raised lock left alone, and under a client that raises its own window
about a thousand times a second, for `brelwick lock` and i3lock on one Xvfb.

usage: lock_cpu_bench.py BRELWICK XPROBE"""

import os
import pty
import shutil
import subprocess
import sys
import time

brelwick, probe = sys.argv[1], sys.argv[2]
idle_seconds = float(os.environ.get("LOCK_CPU_IDLE_SECONDS", "30"))
attack_seconds = float(os.environ.get("LOCK_CPU_ATTACK_SECONDS", "10"))
tick = os.sysconf("SC_CLK_TCK")


def set_password(password):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(brelwick, [brelwick, "set-password"])
    seen = b""
    for prompt in ("새 비밀번호", "한 번 더"):
        while prompt.encode() not in seen:
            seen += os.read(fd, 1024)
        os.write(fd, password.encode() + b"\n")
    try:
        while os.read(fd, 1024):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick


def measure(command, seconds, attack):
    locker = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        subprocess.run([probe, "wait-grab", "10"], check=True, capture_output=True)
        time.sleep(1.0)  # the first second raises and paints; not what is measured here
        loop = subprocess.Popen([probe, "raise-loop", str(seconds)],
                                stdout=subprocess.DEVNULL) if attack else None
        start = cpu_seconds(locker.pid)
        time.sleep(seconds)
        used = cpu_seconds(locker.pid) - start
        if loop:
            loop.wait(timeout=30)
        return used / seconds * 100
    finally:
        locker.terminate()
        try:
            locker.wait(timeout=10)
        except subprocess.TimeoutExpired:
            locker.kill()
            locker.wait()
        subprocess.run([probe, "wait-ungrab", "10"], capture_output=True)


set_password("bench-pass")
rows = [("left alone", idle_seconds, False), ("under a raising client", attack_seconds, True)]
for name, seconds, attack in rows:
    ours = measure([brelwick, "lock"], seconds, attack)
    line = f"{name:24s} over {seconds:4.0f} s: brelwick lock {ours:6.2f} % of a core"
    if shutil.which("i3lock"):
        theirs = measure(["i3lock", "-n", "-c", "000000"], seconds, attack)
        line += f"   i3lock -n {theirs:6.2f} %"
        if theirs > 0:
            line += f"   ratio {ours / theirs:.2f}x"
    print(line, flush=True)

#!/usr/bin/env python3
"""The lock on Wayland beside swaylock, on a headless sway with two 1920x1080 outputs and
the same 3840x2160 JPEG as the desktop picture of both: the time from the process's start
to every output showing its first frame, the peak memory, and the CPU of a lock left alone.
Rounds are interleaved between the two.

The first frame of an output is the locker's first commit after a buffer is attached to the
surface it gave that output (a layer or lock surface, or a toplevel made full screen on
it), read from the locker's own Wayland debug output, so both are timed the same way. grim
checks once that the outputs really show each lock.

usage: wayland_lock_bench.py BUILD_DIR"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import harness
from benchlib import set_password
from headless_sway import HeadlessSway, mean_rgb

build = sys.argv[1]
runs = int(os.environ.get("LOCK_BENCH_RUNS", "9"))
idle_seconds = float(os.environ.get("LOCK_IDLE_SECONDS", "30"))
brelwick = os.path.join(build, "src/app/brelwick")
driver = os.path.join(build, "bench/bench_lock_driver")
PASSWORD = "bench-pass"
OUTPUTS = 2
COVER_TIMEOUT = 15.0
# sway's own grey where no client draws.
BACKGROUND = (63, 63, 63)

ROLE = re.compile(r"-> \w+@\d+\.(?:get_layer_surface|get_lock_surface|get_xdg_surface)"
                  r"\(new id (\w+)@(\d+), wl_surface@(\d+)")
TOPLEVEL = re.compile(r"-> xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)")
FULL_SCREEN = re.compile(r"-> xdg_toplevel@(\d+)\.set_fullscreen\(wl_output@")
ATTACH = re.compile(r"-> wl_surface@(\d+)\.attach\(wl_buffer@")
COMMIT = re.compile(r"-> wl_surface@(\d+)\.commit\(\)")
DESTROY = re.compile(r"-> wl_surface@(\d+)\.destroy\(\)")
STAMP = re.compile(r"^\[\s*(\d+)\.(\d+)\]")


def wire_clock_us():
    """libwayland stamps its debug lines with the wall clock in microseconds, cut to 32 bits."""
    return (time.time_ns() // 1000) & 0xFFFFFFFF


def cover_ms(debug_path, start_us, outputs):
    """Milliseconds from start_us to the first frame on outputs surfaces, or None. A plain
    window covers nothing: toplevels count once made full screen on an output."""
    try:
        with open(debug_path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None
    roles, attached, shown = set(), set(), {}
    xdg_surfaces, toplevels = {}, {}
    for line in lines:
        stamp = STAMP.match(line)
        if not stamp:
            continue
        if m := ROLE.search(line):
            kind, role_id, surface = m.groups()
            attached.discard(surface)
            shown.pop(surface, None)
            if kind == "xdg_surface":
                xdg_surfaces[role_id] = surface
                roles.discard(surface)
            else:
                roles.add(surface)
        elif m := TOPLEVEL.search(line):
            toplevels[m.group(2)] = xdg_surfaces.get(m.group(1))
        elif (m := FULL_SCREEN.search(line)) and toplevels.get(m.group(1)):
            roles.add(toplevels[m.group(1)])
        elif (m := ATTACH.search(line)) and m.group(1) in roles:
            attached.add(m.group(1))
        elif (m := COMMIT.search(line)) and m.group(1) in attached and m.group(1) not in shown:
            shown[m.group(1)] = int(stamp.group(1)) * 1000 + int(stamp.group(2))
            if len(shown) >= outputs:
                return ((shown[m.group(1)] - start_us) & 0xFFFFFFFF) / 1000
        elif (m := DESTROY.search(line)) and m.group(1) in roles:
            roles.discard(m.group(1))
            attached.discard(m.group(1))
            shown.pop(m.group(1), None)
    return None


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith(field + ":"))


def cpu_ms(pid):
    """utime + stime of the whole process (all its threads, ended ones too)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def stop(proc):
    if proc.poll() is None:
        proc.kill()
    proc.wait()


class Locker:
    def __init__(self, name, command, env, unlock):
        self.name, self.command, self.env, self.unlock = name, command, env, unlock
        self.covers, self.peaks, self.idle, self.ended = [], [], [], []
        self.failed = False

    def start(self, debug_path):
        start = wire_clock_us()
        with open(debug_path, "w") as debug:
            proc = subprocess.Popen(self.command, env=dict(self.env, WAYLAND_DEBUG="client"),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=debug)
        return proc, start

    def wait_cover(self, proc, debug_path, start):
        deadline = time.monotonic() + COVER_TIMEOUT
        while time.monotonic() < deadline and proc.poll() is None:
            ms = cover_ms(debug_path, start, OUTPUTS)
            if ms is not None:
                return ms
            time.sleep(0.05)
        return None

    def round(self, work, sway, idle=0.0, shots=False):
        """One lock: its cover time, then (idle > 0) its CPU over idle seconds, then its peak
        memory, then the unlock. False when it did not cover."""
        debug_path = os.path.join(work, "wayland-debug.txt")
        proc, start = self.start(debug_path)
        try:
            ms = self.wait_cover(proc, debug_path, start)
            if ms is None:
                if not self.failed:
                    print(f"{self.name}: did not cover", flush=True)
                self.failed = True
                return False
            self.covers.append(ms)
            if shots:
                self.check_shots(sway)
                said = [l for l in harness.log_lines() if "잠금 덮개" in l]
                if self.name == "brelwick" and said:
                    print("brelwick's log: " + " / ".join(said), flush=True)
            time.sleep(1.0)  # the first second settles; not what is measured
            if idle > 0:
                before = cpu_ms(proc.pid)
                time.sleep(idle)
                self.idle.append((cpu_ms(proc.pid) - before) / idle * 30)
            self.peaks.append(status_kb(proc.pid, "VmHWM") / 1024)
            self.ended.append(self.unlock(proc))
            return True
        finally:
            stop(proc)
            time.sleep(0.2)

    def check_shots(self, sway):
        # A frame committed is shown at the output's next repaint: look again for a moment
        # before calling an output uncovered.
        deadline = time.monotonic() + 3.0
        while True:
            colours = {o["name"]: mean_rgb(sway.screenshot(o["name"])) for o in sway.outputs()}
            shown = [name for name, rgb in colours.items()
                     if any(abs(a - b) > 2 for a, b in zip(rgb, BACKGROUND))]
            if len(shown) == len(colours) or time.monotonic() > deadline:
                break
        print(f"grim: {self.name} shows on {len(shown)} of {len(colours)} outputs "
              + ", ".join(f"{n} mean rgb {tuple(round(c) for c in rgb)}"
                          for n, rgb in sorted(colours.items())), flush=True)


def unlock_swaylock(proc):
    proc.send_signal(signal.SIGUSR1)
    try:
        return "SIGUSR1" if proc.wait(timeout=10) == 0 else "SIGUSR1, failed"
    except subprocess.TimeoutExpired:
        return "killed"


def unlock_ours(sway):
    def unlock(proc):
        sway.type(PASSWORD)
        sway.key("Return")
        try:
            return "password" if proc.wait(timeout=10) == 0 else "password, failed"
        except subprocess.TimeoutExpired:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            return "SIGTERM"
    return unlock


def desktop_picture(env, jpeg):
    """The desktop picture as GNOME's settings keep it, in a key file of the bench's home."""
    subprocess.run(["gsettings", "set", "org.gnome.desktop.background", "picture-uri",
                    "file://" + jpeg], env=env, check=True)
    subprocess.run(["gsettings", "set", "org.gnome.desktop.background", "picture-options",
                    "zoom"], env=env, check=True)


fmt = lambda v, unit: f"{v:7.1f} {unit}" if v is not None else "      -   "
med = lambda values: statistics.median(values) if values else None


def main():
    work = tempfile.mkdtemp(prefix="brelwick-waylandbench.")
    sway = HeadlessSway("1920x1080")
    try:
        sway.create_output()
        names = [o["name"] for o in sway.outputs()]
        subprocess.run([driver, "pictures", work, "1920", "1080"], check=True,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        jpeg = os.path.join(work, "desktop.jpg")
        env = sway.environ(XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway",
                           GSETTINGS_BACKEND="keyfile")
        env.pop("QT_QPA_PLATFORM", None)
        set_password(brelwick, PASSWORD, env=env)
        desktop_picture(env, jpeg)
        lockers = [Locker("swaylock", ["swaylock", "-i", jpeg], env, unlock_swaylock),
                   Locker("brelwick", [brelwick, "lock"], env, unlock_ours(sway))]

        for i in range(runs):
            for locker in lockers:
                if not locker.failed:
                    locker.round(work, sway, shots=i == 0)
        for locker in lockers:
            if not locker.failed:
                locker.round(work, sway, idle=idle_seconds)

        print(f"median of {runs} interleaved rounds; 3840x2160 JPEG desktop picture; "
              f"outputs: {', '.join(names)} at 1920x1080; CPU of one lock left alone "
              f"{idle_seconds:.0f} s")
        for locker in lockers:
            ends = ", ".join(f"{e} {locker.ended.count(e)}" for e in sorted(set(locker.ended)))
            print(f"{locker.name:10s} cover {fmt(med(locker.covers), 'ms')}   "
                  f"peak RSS {fmt(med(locker.peaks), 'MB')}   "
                  f"idle CPU {fmt(med(locker.idle), 'ms')} per 30 s   "
                  f"({len(locker.covers)} covered; unlocked: {ends or '-'})")
        print("goals: cover <= 1.0x swaylock; idle CPU <= 15 ms per 30 s; peak RSS <= 60 MB")
        theirs, ours = lockers
        ratio = lambda a, b, what: (f"{what} {med(a) / med(b):.2f}x"
                                    if med(a) is not None and med(b) else None)
        lines = [ratio(ours.covers, theirs.covers, "cover"),
                 ratio(ours.peaks, theirs.peaks, "peak RSS"),
                 ratio(ours.idle, theirs.idle, "idle CPU")]
        print("ratios brelwick / swaylock: " + ("; ".join(l for l in lines if l) or "-"))
    finally:
        sway.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

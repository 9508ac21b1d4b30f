#!/usr/bin/env python3
"""Time from the trigger to the keyboard grab and to the picture on every screen, on two
1920x1080 monitors side by side: `brelwick lock` cold, the agent's lock hot key (warm, the
desktop lookups included), a resident LockController alone, and peers (a minimal Qt locker,
i3lock); the warm rows' floor, the decode of their own picture at the scale the screens
need by djpeg as a whole process; then the peak memory of a cold lock. Rounds are
interleaved between the commands, and the probe that watches the keyboard never takes it
itself.

The display must be at least 3840x1080 (`make bench` makes it so)."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import harness
from benchlib import set_password, stop, wait_for_agent

build = sys.argv[1]
runs = int(os.environ.get("LOCK_BENCH_RUNS", "15"))
memory_runs = int(os.environ.get("LOCK_BENCH_MEMORY_RUNS", "5"))
brelwick = os.path.join(build, "src/app/brelwick")
probe = os.path.join(build, "bench/bench_xprobe")
driver = os.path.join(build, "bench/bench_lock_driver")
minimal = os.path.join(build, "bench/bench_minimal_locker")
# Another build of brelwick (an older commit) measured cold beside this one, when given.
baseline = os.environ.get("LOCK_BENCH_BASELINE")
work = tempfile.mkdtemp(prefix="brelwick-lockbench.")
home = os.environ["HOME"]
PASSWORD = "bench-pass"
HOT_KEY = "ctrl+alt+l"



def keyboard_free():
    subprocess.run([probe, "wait-ungrab", "10"], check=True, capture_output=True)


def time_lock(args, points):
    out = subprocess.run([probe, "time-lock", "10", points, *args], capture_output=True,
                         text=True).stdout.split()
    grab = float(out[1]) if len(out) > 1 and out[1] != "-" else None
    paint = float(out[2]) if len(out) > 2 and out[2] != "-" else None
    return grab, paint


def time_process(args):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def unlock_agent():
    subprocess.run(["xdotool", "type", "--delay", "5", PASSWORD], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith(field + ":"))


def pss_kb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("Pss:"))


def memory(command):
    """Peak and settled resident memory, and proportional share, of a lock once painted."""
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        subprocess.run([probe, "wait-grab", "10"], check=True, capture_output=True)
        time.sleep(1.5)
        return (status_kb(proc.pid, "VmHWM") / 1024, status_kb(proc.pid, "VmRSS") / 1024,
                pss_kb(proc.pid) / 1024)
    finally:
        stop(proc)
        keyboard_free()


fmt = lambda v: f"{v:7.1f} ms" if v is not None else "      -   "
med = lambda values: statistics.median(values) if values else None

# The left monitor takes Xvfb's output, so its whole-screen monitor goes away meanwhile.
subprocess.run(["xrandr", "--setmonitor", "bench-left", "1920/508x1080/286+0+0", "screen"],
               check=True)
subprocess.run(["xrandr", "--setmonitor", "bench-right", "1920/508x1080/286+1920+0", "none"],
               check=True)
points = "8,8;3830,1070"
procs = []
try:
    subprocess.run([driver, "pictures", work, "3840", "1080"], check=True)
    jpeg = os.path.join(work, "desktop.jpg")
    png = os.path.join(work, "desktop.png")
    set_password(brelwick, PASSWORD)
    # The desktop picture as a KDE session keeps it, for every screen.
    config = os.environ.get("XDG_CONFIG_HOME", os.path.join(home, ".config"))
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "plasma-org.kde.plasma.desktop-appletsrc"), "w") as f:
        for screen in range(2):
            f.write(f"[Containments][{screen + 1}]\nplugin=org.kde.plasma.folder\n"
                    f"lastScreen={screen}\nwallpaperplugin=org.kde.image\n\n"
                    f"[Containments][{screen + 1}][Wallpaper][org.kde.image][General]\n"
                    f"Image=file://{jpeg}\n\n")
    os.environ["XDG_CURRENT_DESKTOP"] = "KDE"
    # The agent locks on ctrl+alt+l (L is key code 37, control 0x1000, option 0x800).
    harness.write_settings({"lockKey": harness.shortcut(37, 0x1000 | 0x800), "idleMinutes": 0})

    agent = subprocess.Popen([brelwick, "agent", "--login-item"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    procs.append(agent)
    fifo = os.path.join(work, "trigger")
    os.mkfifo(fifo)
    resident = subprocess.Popen([driver, "warm", fifo, jpeg], stdout=subprocess.PIPE, text=True)
    procs.append(resident)
    resident.stdout.readline()
    if not wait_for_agent():
        sys.exit("lock_bench: the agent did not start")

    series = {
        "cold: brelwick lock": (["--", brelwick, "lock"], points, None),
        "cold: minimal Qt locker": (["--", minimal], "", None),
        **({"cold: baseline brelwick lock": (["--", baseline, "lock"], points, None)}
           if baseline else {}),
        "warm: agent hot key": (["--keys", HOT_KEY], points, unlock_agent),
        "warm: resident LockController": (["--trigger", fifo], points, None),
    }
    if shutil.which("i3lock"):
        series["cold: i3lock -n -i (screen-size PNG)"] = (["--", "i3lock", "-n", "-i", png],
                                                          points, None)
        series["cold: i3lock -n -c 000000"] = (["--", "i3lock", "-n", "-c", "000000"], "", None)
    else:
        print("i3lock is not installed: no comparison")
    # Each 3840x2160 picture shows on a 1920x1080 screen: decoded at half its size.
    floor_name = "floor: djpeg -scale 1/2 (whole process)"
    floor = ["djpeg", "-scale", "1/2", "-outfile", os.devnull, jpeg] if shutil.which("djpeg") \
        else None
    if not floor:
        print("djpeg is not installed: no decode floor")
    floors = []
    grabs = {name: [] for name in series}
    paints = {name: [] for name in series}
    for _ in range(runs):
        if floor:
            floors.append(time_process(floor))
        for name, (args, where, finish) in series.items():
            grab, paint = time_lock(args, where)
            if finish and grab is not None:
                finish()
            keyboard_free()
            time.sleep(0.15)
            if grab is not None:
                grabs[name].append(grab)
            if paint is not None:
                paints[name].append(paint)

    print(f"median of {runs} interleaved rounds; 3840x2160 JPEG desktop picture; screens: "
          "1920x1080+0+0, 1920x1080+1920+0")
    minimal_grab = med(grabs["cold: minimal Qt locker"])
    floor_ms = med(floors)
    for name in series:
        # Cold rows beside the minimal locker's grab, warm rows beside the decode floor.
        beside = ""
        if name.startswith("cold") and minimal_grab and med(grabs[name]):
            beside = f"   grab {med(grabs[name]) / minimal_grab:.2f}x minimal"
        elif name.startswith("warm") and floor_ms and med(paints[name]):
            beside = f"   picture {med(paints[name]) / floor_ms:.2f}x floor"
        print(f"{name:38s} grab {fmt(med(grabs[name]))}   picture on every screen "
              f"{fmt(med(paints[name]))}   ({len(grabs[name])}/{runs} grabbed, "
              f"{len(paints[name])} painted){beside}")
    if floor:
        print(f"{floor_name:38s}                 decoded      {fmt(floor_ms)}")
    with open(fifo, "w") as f:
        f.write("q")
    resident.wait(timeout=10)

    print("goals: cold grab <= 1.15x the minimal Qt locker and <= 0.4x i3lock -i; "
          "warm picture on every screen <= 1.5x the decode floor")
    ratio = lambda a, b, what: (f"{what} {med(a) / med(b):.2f}x" if med(a) and med(b) else None)
    ours = grabs["cold: brelwick lock"]
    lines = [ratio(ours, grabs["cold: minimal Qt locker"], "cold grab / minimal Qt locker"),
             ratio(ours, grabs.get("cold: i3lock -n -i (screen-size PNG)", []),
                   "cold grab / i3lock -i"),
             ratio(paints["warm: agent hot key"], floors, "warm picture (hot key) / decode floor"),
             ratio(paints["warm: resident LockController"], floors,
                   "warm picture (resident) / decode floor"),
             ratio(paints["warm: agent hot key"],
                   paints.get("cold: i3lock -n -i (screen-size PNG)", []),
                   "warm picture (hot key) / cold i3lock -i picture")]
    print("ratios: " + "; ".join(line for line in lines if line))

    print(f"memory of a painted lock, median of {memory_runs} interleaved rounds "
          "(peak RSS, RSS, PSS):")
    big_png = os.path.join(work, "desktop-4k.png")
    subprocess.run([driver, "pictures", work, "3840", "2160"], check=True)
    os.replace(png, big_png)
    commands = {"brelwick lock": [brelwick, "lock"], "minimal Qt locker": [minimal]}
    if baseline:
        commands["baseline brelwick lock"] = [baseline, "lock"]
    if shutil.which("i3lock"):
        commands["i3lock -n -i (3840x2160 PNG)"] = ["i3lock", "-n", "-i", big_png]
    figures = {name: [] for name in commands}
    for _ in range(memory_runs):
        for name, command in commands.items():
            figures[name].append(memory(command))
    for name, values in figures.items():
        peak, rss, pss = (statistics.median(v[i] for v in values) for i in range(3))
        print(f"{name:38s} peak {peak:6.1f} MB   RSS {rss:6.1f} MB   PSS {pss:6.1f} MB")
    print("goal: peak RSS of brelwick lock <= 60 MB")
finally:
    for proc in procs:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    for name in ("bench-left", "bench-right"):
        subprocess.run(["xrandr", "--delmonitor", name], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

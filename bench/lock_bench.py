#!/usr/bin/env python3
"""Time from the trigger to the keyboard grab and to the picture on every screen, for
`brelwick lock` (cold), a resident LockController (warm) and i3lock, on one Xvfb."""

import os
import pty
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1]
runs = int(os.environ.get("LOCK_BENCH_RUNS", "15"))
brelwick = os.path.join(build, "src/app/brelwick")
probe = os.path.join(build, "bench/bench_xprobe")
driver = os.path.join(build, "bench/bench_lock_driver")
work = tempfile.mkdtemp(prefix="brelwick-lockbench.")
home = os.environ["HOME"]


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


def keyboard_free():
    subprocess.run([probe, "wait-ungrab", "10"], check=True, capture_output=True)


def time_lock(args, points):
    out = subprocess.run([probe, "time-lock", "10", points, *args], capture_output=True,
                         text=True).stdout.split()
    keyboard_free()
    time.sleep(0.1)
    grab = float(out[1]) if len(out) > 1 and out[1] != "-" else None
    paint = float(out[2]) if len(out) > 2 and out[2] != "-" else None
    return grab, paint


def series(name, args, points):
    grabs, paints = [], []
    for _ in range(runs):
        grab, paint = time_lock(args, points)
        if grab is not None:
            grabs.append(grab)
        if paint is not None:
            paints.append(paint)
    g = statistics.median(grabs) if grabs else None
    p = statistics.median(paints) if paints else None
    fmt = lambda v: f"{v:7.1f} ms" if v is not None else "      -   "
    print(f"{name:34s} grab {fmt(g)}   picture on every screen {fmt(p)}   "
          f"({len(grabs)}/{runs} grabbed, {len(paints)} painted)")
    return g, p


# Two monitors side by side, as xrandr --setmonitor makes them; the left one takes Xvfb's
# output, so its whole-screen monitor goes away while the benchmark runs.
subprocess.run(["xrandr", "--setmonitor", "bench-left", "960/254x1080/286+0+0", "screen"],
               check=True)
subprocess.run(["xrandr", "--setmonitor", "bench-right", "960/254x1080/286+960+0", "none"],
               check=True)
points = "8,8;1900,1060"
try:
    subprocess.run([driver, "pictures", work, "1920", "1080"], check=True)
    jpeg = os.path.join(work, "desktop.jpg")
    png = os.path.join(work, "desktop.png")
    set_password("bench-pass")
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

    print(f"median of {runs} runs each; 3840x2160 JPEG desktop picture; screens: "
          "960x1080+0+0, 960x1080+960+0")
    cold, cold_paint = series("cold: brelwick lock", ["--", brelwick, "lock"], points)
    i3_pic = i3_plain = (None, None)
    if shutil.which("i3lock"):
        i3_pic = series("cold: i3lock -n -i (screen-size PNG)", ["--", "i3lock", "-n", "-i", png],
                        points)
        i3_plain = series("cold: i3lock -n -c 000000", ["--", "i3lock", "-n", "-c", "000000"], "")
    else:
        print("i3lock is not installed: no comparison")

    fifo = os.path.join(work, "trigger")
    os.mkfifo(fifo)
    resident = subprocess.Popen([driver, "warm", fifo, jpeg], stdout=subprocess.PIPE, text=True)
    resident.stdout.readline()
    time.sleep(0.3)
    warm, warm_paint = series("warm: LockController.lock()", ["--trigger", fifo], points)
    with open(fifo, "w") as f:
        f.write("q")
    resident.wait(timeout=10)

    print("goals: cold grab <= 80 ms; warm grab <= 10 ms; warm picture on every screen <= 120 ms")
    ratios = []
    if cold and i3_pic[0]:
        ratios.append(f"cold grab {cold / i3_pic[0]:.2f}x i3lock -i")
    if cold and i3_plain[0]:
        ratios.append(f"cold grab {cold / i3_plain[0]:.2f}x i3lock -c")
    if cold_paint and i3_pic[1]:
        ratios.append(f"cold picture {cold_paint / i3_pic[1]:.2f}x i3lock -i")
    if warm and cold:
        ratios.append(f"warm grab {warm / cold:.2f}x cold grab")
    if ratios:
        print("ratios: " + "; ".join(ratios))
finally:
    for name in ("bench-left", "bench-right"):
        subprocess.run(["xrandr", "--delmonitor", name], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

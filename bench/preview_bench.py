#!/usr/bin/env python3
"""`brelwick preview` end to end, headless (a 1440x900 screen at scale 2, 2880x1800
pixels written), with a 6000x4000 JPEG desktop picture. Beside it, in the same run: the
same command without a picture (the gradient), which shows what the picture costs, and
the bare process start (the usage line, no Qt application), which shows what start-up
costs. Medians of several runs, in milliseconds; figures, never pass/fail.

usage: preview_bench.py BUILD_DIR"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 9


def median_ms(args, env, expect=0):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        done = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
        if done.returncode != expect:
            sys.exit(f"{args[1:]} ended with {done.returncode}")
    return statistics.median(times)


def main():
    build = sys.argv[1]
    brelwick = os.path.join(build, "src/app/brelwick")
    with tempfile.TemporaryDirectory() as tmp:
        picture = os.path.join(tmp, "desktop.jpg")
        subprocess.run([os.path.join(build, "bench/bench_wallpaper"), "--write-picture", picture],
                       check=True)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        # No fingerprint reader or account service to wait for: the drawing is measured.
        env.update(LANGUAGE="ko", DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent")
        common = ["--time", "9:41", "--name", "Mina Park"]
        out = os.path.join(tmp, "lock.png")
        full = median_ms([brelwick, "preview", out, "--wallpaper", picture] + common, env)
        gradient = median_ms([brelwick, "preview", out, "--wallpaper",
                              os.path.join(tmp, "none.jpg")] + common, env)
        start = median_ms([brelwick, "preview"], env, expect=1)
    print(f"preview with the 6000x4000 JPEG: median {full:.1f} ms")
    print(f"preview with no picture (gradient): median {gradient:.1f} ms; "
          f"the picture adds {full - gradient:.1f} ms")
    print(f"process start alone (usage line): median {start:.1f} ms")


if __name__ == "__main__":
    main()

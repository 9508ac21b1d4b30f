#!/usr/bin/env python3
"""Writes a desktop picture for demos and fixtures: a dusk sky over two mountain ridges
and a lake, as a binary PPM (no libraries needed). Same arguments, same picture.

usage: demo_wallpaper.py OUT.ppm [WIDTH HEIGHT]"""

import math
import sys


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


SKY = [(0.0, (22, 32, 74)), (0.45, (92, 72, 140)), (0.72, (226, 128, 112)), (0.8, (250, 190, 130))]
FAR = (70, 58, 112)
NEAR = (34, 30, 64)
LAKE = (40, 46, 92)


def sky(t):
    for (t0, c0), (t1, c1) in zip(SKY, SKY[1:]):
        if t <= t1:
            return mix(c0, c1, max(0.0, (t - t0) / (t1 - t0)))
    return SKY[-1][1]


def ridge(x, base, waves):
    return base + sum(a * math.sin(f * x + p) for a, f, p in waves)


def main():
    out = sys.argv[1]
    width = int(sys.argv[2]) if len(sys.argv) > 2 else 1920
    height = int(sys.argv[3]) if len(sys.argv) > 3 else 1200
    horizon = 0.8
    far_waves = [(0.05, 5.1, 0.4), (0.025, 13.0, 1.9), (0.008, 41.0, 0.2)]
    near_waves = [(0.06, 3.3, 2.6), (0.02, 17.0, 0.7), (0.006, 57.0, 1.1)]
    far = [ridge(x / width, 0.62, far_waves) for x in range(width)]
    near = [ridge(x / width, 0.72, near_waves) for x in range(width)]
    rows = []
    for y in range(height):
        v = y / height
        if v >= horizon:
            # The lake mirrors the sky dimly, darker with depth.
            c = mix(sky(2 * horizon - v), LAKE, min(1.0, 0.55 + (v - horizon) * 3))
            line = bytes(int(ch) for ch in c) * width
        else:
            s = bytes(int(ch) for ch in sky(v))
            f = bytes(int(ch) for ch in FAR)
            n = bytes(int(ch) for ch in NEAR)
            line = b"".join(n if v > near[x] else f if v > far[x] else s for x in range(width))
        rows.append(line)
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.writelines(rows)


if __name__ == "__main__":
    main()

"""What the headless compositors of the tests share: a folder of their own (runtime folder
and home), a process group to end, the wait for a first Wayland round trip, and the
pictures of their screens as PNG files."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import zlib


class HeadlessCompositor:
    name = "compositor"

    def __init__(self, command, extra_env, bus_environ, socket):
        self.folder = tempfile.mkdtemp(prefix=f"brelwick-{self.name}.")
        run = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        os.mkdir(run, 0o700)
        os.mkdir(self.home, 0o700)
        self.display = os.path.join(run, socket)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_RUNTIME_DIR": run, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
               **extra_env}
        if bus_environ is None:
            command = ["dbus-run-session", "--"] + command
        else:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus_environ["DBUS_SESSION_BUS_ADDRESS"]
        self.log_path = os.path.join(self.folder, f"{self.name}.log")
        self.log = open(self.log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def answers(self):
        # The socket file comes before the compositor answers: wait for a round trip.
        return os.path.exists(self.display) and subprocess.run(
            ["wayland-info"], env=dict(os.environ, WAYLAND_DISPLAY=self.display),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10).returncode == 0

    def wait(self, seconds=30.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.process.poll() is None:
            if self.answers():
                return
            time.sleep(0.05)
        self.log.flush()
        with open(self.log_path, encoding="utf-8") as f:
            said = f.read()
        self.close()
        raise RuntimeError(f"{self.name} did not start:\n" + said)

    def close(self):
        if self.process.poll() is None:
            # A session bus of its own goes with it.
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def _png_rows(path):
    """Width, height, bytes per pixel and the unfiltered rows of an 8-bit, non-interlaced
    grey, RGB or RGBA PNG (what grim writes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: PNG kind not read here {header}")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b, c = previous[i], previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def mean_rgb(path, rect=None):
    """The mean (r, g, b) of a PNG, or of rect = (x, y, width, height) in it."""
    width, height, channels, rows = _png_rows(path)
    x, y, w, h = rect or (0, 0, width, height)
    sums, count = [0, 0, 0], 0
    for line in rows[y:y + h]:
        part = line[x * channels:(x + w) * channels]
        for c in range(3):
            sums[c] += sum(part[min(c, channels - 1)::channels])
        count += len(part) // channels
    return tuple(s / count for s in sums)


def write_png(path, width, height, rgb_rows):
    """An 8-bit RGB PNG of rows of bytes r, g, b."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(row) for row in rgb_rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
    return path

"""A pointer device of the test's own on a Wayland compositor, spoken here directly on its
socket: wlroots' virtual pointer (sway), else KWin's fake input (KWin started so that it
lets any client use it). The seat then has a pointer, and moves of it are device motion, as
a mouse's are. The device lives as long as the connection."""

import os
import socket
import struct
import time

DISPLAY_ID, REGISTRY_ID = 1, 2
# Opcodes: the order of each interface's requests and events.
DISPLAY_SYNC, DISPLAY_GET_REGISTRY = 0, 1
DISPLAY_ERROR, REGISTRY_GLOBAL, CALLBACK_DONE = 0, 0, 0
REGISTRY_BIND = 0
MANAGER_CREATE_VIRTUAL_POINTER = 0
POINTER_MOTION_ABSOLUTE, POINTER_FRAME = 1, 4
MANAGER = "zwlr_virtual_pointer_manager_v1"
FAKE_INPUT = "org_kde_kwin_fake_input"
FAKE_AUTHENTICATE, FAKE_POINTER_MOTION_ABSOLUTE = 0, 9


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)


class VirtualPointer:
    def __init__(self, display):
        path = display if os.path.isabs(display) else os.path.join(
            os.environ["XDG_RUNTIME_DIR"], display)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = REGISTRY_ID
        self.globals = {}
        self._send(DISPLAY_ID, DISPLAY_GET_REGISTRY, struct.pack("=I", self._new_id()))
        self.roundtrip()
        self.fake = None
        if MANAGER not in self.globals:
            if FAKE_INPUT not in self.globals:
                self.close()
                raise RuntimeError("the compositor offers no virtual pointers")
            # Absolute motion came with version 3.
            name, version = self.globals[FAKE_INPUT]
            self.fake = self._new_id()
            self._send(REGISTRY_ID, REGISTRY_BIND, struct.pack("=I", name) +
                       _string(FAKE_INPUT) + struct.pack("=II", min(version, 4), self.fake))
            self._send(self.fake, FAKE_AUTHENTICATE, _string("brelwick tests") +
                       _string("moves the pointer"))
            self.roundtrip()
            return
        name, _ = self.globals[MANAGER]
        manager = self._new_id()
        self._send(REGISTRY_ID, REGISTRY_BIND,
                   struct.pack("=I", name) + _string(MANAGER) + struct.pack("=II", 1, manager))
        self.pointer = self._new_id()
        # No seat named: the compositor's default one.
        self._send(manager, MANAGER_CREATE_VIRTUAL_POINTER, struct.pack("=II", 0, self.pointer))
        self.roundtrip()
        self.clock = time.monotonic()

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("=II", obj, (8 + len(args)) << 16 | opcode) + args)

    def _events(self):
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack_from("=II", self.buffer)
                size = word >> 16
                if len(self.buffer) < size:
                    break
                body, self.buffer = self.buffer[8:size], self.buffer[size:]
                yield obj, word & 0xffff, body
            data = self.sock.recv(65536)
            if not data:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += data

    def roundtrip(self):
        callback = self._new_id()
        self._send(DISPLAY_ID, DISPLAY_SYNC, struct.pack("=I", callback))
        for obj, opcode, body in self._events():
            if obj == REGISTRY_ID and opcode == REGISTRY_GLOBAL:
                name, length = struct.unpack_from("=II", body)
                interface = body[8:8 + length - 1].decode()
                (version,) = struct.unpack_from("=I", body, 8 + length + (-length % 4))
                self.globals[interface] = (name, version)
            elif obj == DISPLAY_ID and opcode == DISPLAY_ERROR:
                raise RuntimeError("protocol error: " + body[16:].rstrip(b"\0").decode())
            elif obj == callback and opcode == CALLBACK_DONE:
                return

    def move_to(self, x, y, width, height):
        """Puts the pointer at x, y of a layout width by height, as one motion."""
        if self.fake:
            # Layout coordinates as they are, in 24.8 fixed point.
            self._send(self.fake, FAKE_POINTER_MOTION_ABSOLUTE, struct.pack("=ii", x * 256,
                                                                            y * 256))
            self.roundtrip()
            return
        stamp = int((time.monotonic() - self.clock) * 1000) & 0xffffffff
        self._send(self.pointer, POINTER_MOTION_ABSOLUTE,
                   struct.pack("=IIIII", stamp, x, y, width, height))
        self._send(self.pointer, POINTER_FRAME)
        self.roundtrip()

    def close(self):
        self.sock.close()

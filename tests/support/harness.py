"""What the Python tests and benchmarks share: a bus and an X server of their own, the
password record, the terminal dialogue of set-password, and waiting for a state."""

import base64
import hashlib
import json
import os
import pty
import select
import signal
import subprocess
import time
import unicodedata

try:
    from dbus import DBusException
except ImportError:  # the benchmarks run where python3-dbus may be missing
    DBusException = ()


def source_dir():
    return os.environ.get("BRELWICK_SOURCE_DIR",
                          os.path.dirname(os.path.dirname(os.path.dirname(
                              os.path.abspath(__file__)))))


def wait_until(condition, seconds=15.0):
    """Waits for a state reached asynchronously; a bus call failing meanwhile is "not yet"."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if condition():
                return True
        except DBusException:
            pass
        time.sleep(0.05)
    return condition()


def log_lines():
    """The agent's diagnostic log in this test's home, each line without its time stamp."""
    path = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
    try:
        with open(path, encoding="utf-8") as f:
            return [line.rstrip("\n")[21:] for line in f]
    except FileNotFoundError:
        return []


class PrivateBus:
    """A dbus-daemon of the caller's own, standing in for both the session and system bus."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["dbus-daemon", f"--config-file={source_dir()}/tests/dbus/session.conf",
             "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        self.process.stdout.close()

    def environ(self, base=None, **extra):
        """base (the process's own environment by default) pointed at this bus."""
        return dict(os.environ if base is None else base, DBUS_SESSION_BUS_ADDRESS=self.address,
                    DBUS_SYSTEM_BUS_ADDRESS=self.address, **extra)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class OwnXvfb:
    """An X server nothing else uses, for a test that kills it or must not be disturbed."""

    def __init__(self, screen="1280x800x24"):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def password_record_path():
    return os.path.join(os.environ["XDG_DATA_HOME"], "brelwick", "password.json")


def write_password_record(password=None, rounds=1000):
    """A valid record of password, or of one nobody can type when None. Few rounds: keys
    typed while a check runs are dropped, so a slow check on a loaded machine would eat part
    of the next entry."""
    secret = os.urandom(16).hex() if password is None else password
    salt = os.urandom(16)
    key = hashlib.pbkdf2_hmac("sha256", unicodedata.normalize("NFC", secret).encode(), salt,
                              rounds, 32)
    path = password_record_path()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"salt": base64.b64encode(salt).decode(),
                   "hash": base64.b64encode(key).decode(), "rounds": rounds}, f)
    os.chmod(path, 0o600)


def write_settings(values):
    """The stored preferences, as the settings window would leave them."""
    folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "brelwick")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "defaults.json"), "w", encoding="utf-8") as f:
        json.dump(values, f)


def shortcut(key_code, mods):
    """A shortcut as the preferences store it."""
    raw = json.dumps({"keyCode": key_code, "mods": mods}, separators=(",", ":")).encode()
    return {"$data": base64.b64encode(raw).decode()}


PROMPTS = ("새 비밀번호: ", "한 번 더: ")


def set_password_on_tty(first, second=None, binary=None, env=None, seconds=20):
    """Runs set-password on a pseudo-terminal, answering its two prompts (second defaults to
    first). Returns the exit status and everything the terminal showed."""
    binary = binary or os.environ["BRELWICK_BIN"]
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(binary, [binary, "set-password"], os.environ if env is None else env)
    answers = [first, first if second is None else second]
    seen = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not select.select([fd], [], [], deadline - time.monotonic())[0]:
            break
        try:
            chunk = os.read(fd, 1024)
        except OSError:  # the child is gone and the terminal closed
            break
        if not chunk:
            break
        seen += chunk
        if answers and seen.decode("utf-8", "replace").endswith(PROMPTS[2 - len(answers)]):
            os.write(fd, (answers.pop(0) + "\n").encode())
    if time.monotonic() >= deadline:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), seen.decode("utf-8", "replace")


def set_password(password, binary=None, env=None):
    """Stores password through the real binary's terminal dialogue."""
    status, shown = set_password_on_tty(password, binary=binary, env=env)
    if status != 0:
        raise RuntimeError(f"set-password ended with {status}:\n{shown}")

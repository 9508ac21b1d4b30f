"""Steps the lock benchmarks share."""

import os
import pty
import subprocess


def set_password(brelwick, password, env=None):
    """Answers the two prompts of `brelwick set-password` on a terminal of its own."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(brelwick, [brelwick, "set-password"], os.environ if env is None else env)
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


def stop(proc):
    """Ends a locker: asked first, killed after ten seconds."""
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()

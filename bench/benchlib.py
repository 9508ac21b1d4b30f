"""Steps the lock benchmarks share."""

import os
import subprocess
import time

import harness


def set_password(brelwick, password, env=None):
    """Answers the two prompts of `brelwick set-password` on a terminal of its own."""
    harness.set_password(password, binary=brelwick, env=env)


def stop(proc):
    """Ends a locker: asked first, killed after ten seconds."""
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def log_has(prefix):
    """Whether a line of the diagnostic log (after its time stamp) starts with prefix."""
    path = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
    try:
        with open(path, encoding="utf-8") as f:
            return any(line[21:].startswith(prefix) for line in f)
    except FileNotFoundError:
        return False


def wait_for_agent():
    """Waits for the agent's start line; its hot keys are registered right after it."""
    started = harness.wait_until(lambda: log_has("시작"), seconds=10.0)
    time.sleep(1.0)
    return started

"""Steps the lock benchmarks share."""

import subprocess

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

"""The real binary against damaged and special files, concurrent starts and kills."""
import fcntl
import json
import os
import random
import signal
import subprocess
import termios
import time
import unittest

from harness import PrivateBus, password_record_path

BIN = os.environ["BRELWICK_BIN"]
DATA = os.path.join(os.environ["XDG_DATA_HOME"], "brelwick")
CONFIG = os.path.join(os.environ["XDG_CONFIG_HOME"], "brelwick")
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
RECORD = password_record_path()
DAMAGED = "비밀번호 파일이 손상되었어요. 'Brelwick set-password'로 다시 정하세요\n"
SALT = "c3Nzc3Nzc3Nzc3Nzc3Nzcw=="
HASH = "aGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGg="


def record(rounds):
    return ('{"salt":"%s","hash":"%s","rounds":%s}' % (SALT, HASH, rounds)).encode()


def clear(folder):
    subprocess.run(["rm", "-rf", folder], check=True)
    os.makedirs(folder)


def temporaries():
    return [n for n in os.listdir(DATA) if n.startswith("password.json.") and "damaged" not in n]


def start_on_tty(args):
    """Starts the binary on a fresh pseudo-terminal; the slave stays open here so that its
    mode can be read after the child is gone."""
    master, slave = os.openpty()
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.execv(BIN, [BIN, *args])
    return pid, master, slave


def read_until(fd, text, seen=b"", timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline and text.encode() not in seen:
        try:
            chunk = os.read(fd, 1024)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    return seen


def answer(master, first, second):
    seen = read_until(master, "새 비밀번호: ")
    os.write(master, (first + "\n").encode())
    seen = read_until(master, "한 번 더: ", seen)
    os.write(master, (second + "\n").encode())
    return seen


def echo_on(fd):
    return bool(termios.tcgetattr(fd)[3] & termios.ECHO)


class DamagedRecord(unittest.TestCase):
    """A lock over a record it cannot read could never be lifted: refused, kept aside."""

    def make_fifo(self):
        os.mkfifo(RECORD)

    def test_lock_refuses_every_damaged_record(self):
        cases = {
            "empty": lambda: open(RECORD, "wb").close(),
            "truncated": lambda: open(RECORD, "wb").write(record(1000)[:40]),
            "mistyped": lambda: open(RECORD, "wb").write(b'{"salt":1,"hash":[],"rounds":"x"}'),
            "rounds 0": lambda: open(RECORD, "wb").write(record(0)),
            "rounds negative": lambda: open(RECORD, "wb").write(record(-200000)),
            "rounds 2^31-1": lambda: open(RECORD, "wb").write(record(2**31 - 1)),
            "rounds past the cap": lambda: open(RECORD, "wb").write(record(10_000_001)),
            "huge": lambda: open(RECORD, "wb").write(record(1000) + b" " * (2 << 20)),
            "a folder": lambda: os.mkdir(RECORD),
            "a link to /dev/zero": lambda: os.symlink("/dev/zero", RECORD),
            "a dangling link": lambda: os.symlink("/nonexistent", RECORD),
            "a FIFO": self.make_fifo,
        }
        for name, make in cases.items():
            with self.subTest(name):
                clear(DATA)
                make()
                was_link = os.path.islink(RECORD)
                r = subprocess.run([BIN, "lock", "--dev", "5"], capture_output=True, text=True,
                                   timeout=20, stdin=subprocess.DEVNULL)
                self.assertEqual((r.returncode, r.stdout), (1, DAMAGED))
                self.assertFalse(os.path.lexists(RECORD))
                aside = [n for n in os.listdir(DATA) if n.startswith("password.json.damaged-")]
                self.assertEqual(len(aside), 1, os.listdir(DATA))
                self.assertEqual(os.path.islink(os.path.join(DATA, aside[0])), was_link)
                with open(LOG, encoding="utf-8") as log:
                    self.assertIn("비밀번호 파일 손상, 옮겨 둠: " + os.path.join(DATA, aside[0]),
                                  log.read())


class DamagedPreferences(unittest.TestCase):
    """The preferences are read by every mode with a screen; the preview is the quickest."""

    def test_preview_starts_over_damaged_preferences(self):
        path = os.path.join(CONFIG, "defaults.json")
        cases = {
            "garbage": lambda: open(path, "wb").write(b"\x00{not json"),
            "huge": lambda: open(path, "wb").write(b'{"idleMinutes":5,' + b" " * (2 << 20) + b"}"),
            "a link to /dev/zero": lambda: os.symlink("/dev/zero", path),
            "a FIFO": lambda: os.mkfifo(path),
            "a folder": lambda: os.mkdir(path),
        }
        for name, make in cases.items():
            with self.subTest(name):
                clear(CONFIG)
                make()
                out = os.path.join(os.environ["HOME"], "preview.png")
                r = subprocess.run([BIN, "preview", out, "--time", "9:41"], capture_output=True,
                                   text=True, timeout=60, stdin=subprocess.DEVNULL)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.getsize(out) > 0)
        clear(CONFIG)


class ConcurrentAgents(unittest.TestCase):
    STARTS = 20

    @classmethod
    def setUpClass(cls):
        # A bus of their own: the agent's name on the shared test bus belongs to other tests.
        cls.bus = PrivateBus()
        cls.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=cls.bus.address)

    @classmethod
    def tearDownClass(cls):
        cls.bus.close()

    def start_many(self, env=None):
        env = env or self.env
        procs = [subprocess.Popen([BIN, "agent"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, env=env) for _ in range(self.STARTS)]
        # Every start but one decides at once; give the last ones time to get there.
        deadline = time.time() + 60
        while time.time() < deadline and sum(p.poll() is None for p in procs) > 1:
            time.sleep(0.2)
        time.sleep(1)
        return procs

    def stop(self, procs):
        for p in procs:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                self.assertEqual(p.wait(timeout=20), 0)

    def check_exactly_one(self, env=None, others_exit=0):
        procs = self.start_many(env)
        try:
            running = [p for p in procs if p.poll() is None]
            self.assertEqual(len(running), 1)
            others = [p for p in procs if p not in running]
            self.assertEqual([p.returncode for p in others], [others_exit] * (self.STARTS - 1))
            if others_exit:
                # Each start that could not reach the running agent says why.
                for p in others:
                    self.assertNotEqual(p.stderr.read().strip(), b"")
        finally:
            self.stop(procs)

    def test_twenty_starts_with_a_usable_lock_file(self):
        clear(DATA)
        self.check_exactly_one()

    def test_twenty_starts_when_agent_lock_is_a_folder(self):
        clear(DATA)
        os.mkdir(os.path.join(DATA, "agent.lock"))
        self.check_exactly_one()

    def test_twenty_starts_with_only_the_lock_file(self):
        clear(DATA)
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
        # Without a bus no start can ask the running agent to open its settings.
        self.check_exactly_one(env, others_exit=1)

    def test_without_either_guard_no_agent_runs(self):
        clear(DATA)
        os.mkdir(os.path.join(DATA, "agent.lock"))
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
        r = subprocess.run([BIN, "agent"], capture_output=True, text=True, timeout=20, env=env)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("두 번째 에이전트를 막을 수 없어 시작하지 않아요", r.stderr)
        with open(LOG, encoding="utf-8") as log:
            self.assertIn("단일 실행 확인 불가", log.read())


class SetPasswordInterrupted(unittest.TestCase):
    def test_every_signal_at_a_prompt_gives_the_terminal_back(self):
        cases = {
            "Ctrl-C": (lambda pid, m: os.write(m, b"\x03"), signal.SIGINT),
            "Ctrl-\\": (lambda pid, m: os.write(m, b"\x1c"), signal.SIGQUIT),
            "SIGTERM": (lambda pid, m: os.kill(pid, signal.SIGTERM), signal.SIGTERM),
            "SIGHUP": (lambda pid, m: os.kill(pid, signal.SIGHUP), signal.SIGHUP),
        }
        for name, (interrupt, signo) in cases.items():
            for prompt in ("새 비밀번호: ", "한 번 더: "):
                with self.subTest(name, prompt=prompt):
                    clear(DATA)
                    pid, master, slave = start_on_tty(["set-password"])
                    seen = read_until(master, "새 비밀번호: ")
                    if prompt == "한 번 더: ":
                        os.write(master, "비밀번호\n".encode())
                        read_until(master, prompt, seen)
                    self.assertFalse(echo_on(slave), "echo is off at the prompt")
                    interrupt(pid, master)
                    _, status = os.waitpid(pid, 0)
                    self.assertEqual(os.WTERMSIG(status) if os.WIFSIGNALED(status) else None,
                                     signo)
                    self.assertTrue(echo_on(slave), "echo is back")
                    self.assertFalse(os.path.exists(RECORD))
                    os.close(master)
                    os.close(slave)

    def test_a_stop_at_the_prompt_and_end_of_input(self):
        clear(DATA)
        pid, master, slave = start_on_tty(["set-password"])
        read_until(master, "새 비밀번호: ")
        os.write(master, b"\x1a")  # Ctrl-Z: this test's process group is orphaned, so the
        time.sleep(0.5)            # stop itself is dropped; the dialogue must go on quietly.
        self.assertFalse(echo_on(slave))
        os.write(master, "비밀번호\n".encode())
        seen = read_until(master, "한 번 더: ")
        os.write(master, "비밀번호\n".encode())
        seen = read_until(master, "저장했어요", seen)
        self.assertEqual(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]), 0, seen)
        self.assertTrue(echo_on(slave))
        os.close(master)
        os.close(slave)

        # Ctrl-D at the first prompt: the message starts on a line of its own.
        pid, master, slave = start_on_tty(["set-password"])
        seen = read_until(master, "새 비밀번호: ")
        os.write(master, b"\x04")
        seen = read_until(master, "4자 이상 입력하세요\r\n", seen)
        self.assertEqual(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]), 1)
        self.assertIn("새 비밀번호: \r\n4자 이상 입력하세요".encode(), seen)
        self.assertTrue(echo_on(slave))
        os.close(master)
        os.close(slave)


class KilledDuringSave(unittest.TestCase):
    KILLS = 60

    def check_record(self):
        """A record is either absent or whole, never torn."""
        if not os.path.exists(RECORD):
            return
        with open(RECORD, "rb") as f:
            obj = json.loads(f.read())
        self.assertEqual(sorted(obj), ["hash", "rounds", "salt"])
        self.assertEqual((len(obj["salt"]), len(obj["hash"]), obj["rounds"]), (24, 44, 200000))

    def test_kill_9_during_set_password(self):
        clear(DATA)
        # How long a whole save takes here, so that the kills fall across it.
        began = time.time()
        pid, master, slave = start_on_tty(["set-password"])
        answer(master, "비밀번호", "비밀번호")
        os.waitpid(pid, 0)
        took = time.time() - began
        os.close(master)
        os.close(slave)
        rng = random.Random(10)
        left = 0
        for _ in range(self.KILLS):
            pid, master, slave = start_on_tty(["set-password"])
            answer(master, "비밀번호", "비밀번호")
            time.sleep(rng.uniform(0, took))
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(master)
            os.close(slave)
            self.check_record()
            left += len(temporaries())
        print("kills: %d, temporary files seen after a kill: %d" % (self.KILLS, left))
        # The next start clears what the killed saves left.
        subprocess.run([BIN, "set-password"], capture_output=True, timeout=20,
                       stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual(temporaries(), [])
        self.check_record()


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""`make install` and `make deb` from the outside: the files, the validators a
distribution runs on them, and the staged program itself."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SRC = os.environ["BRELWICK_SOURCE_DIR"]
BUILD = os.environ["BRELWICK_BUILD_DIR"]
VERSION = os.environ["BRELWICK_VERSION"]
ID = os.environ["BRELWICK_APP_ID"]
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
MODES = ("agent", "set-password", "lock", "preview")


def run(*args, **kwargs):
    kwargs.setdefault("timeout", 240)
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def make(*args):
    r = run("make", "--no-print-directory", "-C", SRC, f"BUILD={BUILD}", *args)
    if r.returncode != 0:
        raise AssertionError(f"make {' '.join(args)} failed:\n{r.stdout}\n{r.stderr}")
    return r


def installed_files(prefix):
    """The files every install holds, relative to the root, for a prefix such as usr."""
    files = {f"{prefix}/bin/brelwick",
             f"{prefix}/share/applications/{ID}.desktop",
             f"{prefix}/share/metainfo/{ID}.metainfo.xml",
             f"{prefix}/share/icons/hicolor/scalable/apps/{ID}.svg",
             f"{prefix}/share/icons/hicolor/symbolic/apps/{ID}-symbolic.svg",
             f"{prefix}/share/icons/hicolor/symbolic/apps/{ID}-closed-symbolic.svg",
             f"{prefix}/share/dbus-1/interfaces/{ID}.Agent.xml"}
    files |= {f"{prefix}/share/icons/hicolor/{s}x{s}/apps/{ID}.png" for s in SIZES}
    return files


def tree(root):
    found = set()
    for folder, _, names in os.walk(root):
        found |= {os.path.relpath(os.path.join(folder, n), root) for n in names}
    return found


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.mkdtemp(prefix="brelwick-stage.")
        make("install", "PREFIX=/usr", f"DESTDIR={cls.stage}")
        cls.usr = os.path.join(cls.stage, "usr")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.usr, rel)

    def test_exactly_the_expected_files_below_the_prefix(self):
        expected = installed_files("usr") | {"usr/share/man/man1/brelwick.1"}
        self.assertEqual(tree(self.stage), expected)
        self.assertTrue(os.access(self.path("bin/brelwick"), os.X_OK))
        for rel in expected - {"usr/bin/brelwick"}:
            self.assertEqual(os.stat(os.path.join(self.stage, rel)).st_mode & 0o777, 0o644, rel)

    def test_no_path_of_the_build_or_the_sources_is_baked_in(self):
        needles = {os.path.realpath(p).encode() for p in (SRC, BUILD)}
        for rel in tree(self.stage):
            with open(os.path.join(self.stage, rel), "rb") as f:
                data = f.read()
            for needle in needles:
                self.assertNotIn(needle, data, rel)
        dynamic = run("readelf", "-d", self.path("bin/brelwick")).stdout
        self.assertNotRegex(dynamic, r"RPATH|RUNPATH")
        sections = run("readelf", "-S", "-W", self.path("bin/brelwick")).stdout
        self.assertNotIn(".debug_info", sections, "installed unstripped")

    def test_icons_at_every_size(self):
        for size in SIZES:
            rel = f"share/icons/hicolor/{size}x{size}/apps/{ID}.png"
            self.assertEqual(png_size(self.path(rel)), (size, size), rel)
        for rel in (f"share/icons/hicolor/scalable/apps/{ID}.svg",
                    f"share/icons/hicolor/symbolic/apps/{ID}-symbolic.svg",
                    f"share/icons/hicolor/symbolic/apps/{ID}-closed-symbolic.svg"):
            with open(self.path(rel), encoding="utf-8") as f:
                self.assertIn("<svg", f.read(), rel)

    def test_launcher_entry_is_valid_and_starts_the_agent(self):
        desktop = self.path(f"share/applications/{ID}.desktop")
        r = run("desktop-file-validate", desktop)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        with open(desktop, encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry["Exec"], "brelwick")
        self.assertEqual(entry["Icon"], ID)
        self.assertEqual(entry["Categories"], "Utility;")
        self.assertEqual(entry["StartupNotify"], "false")
        self.assertEqual(entry["X-GNOME-UsesNotifications"], "true")
        for key in ("Name", "GenericName", "Comment"):
            self.assertTrue(entry.get(key) and entry.get(f"{key}[ko]"), key)
        self.assertRegex(entry["Comment[ko]"], "[\uac00-\ud7a3]")

    def test_appstream_data_is_valid_and_matches_the_build(self):
        metainfo = self.path(f"share/metainfo/{ID}.metainfo.xml")
        r = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r"^[EWI]:", r.stdout)
        # The whole tree: metainfo, launcher entry and icon must agree.
        r = run("appstreamcli", "validate-tree", "--no-net", self.stage)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(f'<release version="{VERSION}"', text)
        self.assertIn(f"<launchable type=\"desktop-id\">{ID}.desktop</launchable>", text)
        self.assertIn("<content_rating", text)
        self.assertEqual(len(re.findall(r"<screenshot[ >]", text)), 2)

    def test_manual_page_renders_without_warnings_and_names_every_mode(self):
        page = self.path("share/man/man1/brelwick.1")
        r = run("groff", "-ww", "-man", "-z", page)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        r = run("man", "--warnings", "-l", page, env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertIn(f"brelwick {VERSION}", r.stdout)
        # The modes the program itself names in its usage line are each described.
        usage = run(self.path("bin/brelwick"), "no-such-mode").stdout
        words = set(re.findall(r"(?<![\w-])[a-z][a-z-]*", usage))
        self.assertEqual(words, set(MODES) - {"preview"})
        commands = r.stdout.split("\nCOMMANDS\n")[1].split("\nEXIT STATUS\n")[0]
        for mode in MODES:
            self.assertRegex(commands, rf"(?m)^ {{7}}{re.escape(mode)}\b", mode)
        for name in ("password.json", "agent.lock", "defaults.json", "brelwick.log"):
            self.assertIn(name, r.stdout)

    def test_staged_program_draws_its_preview_headless(self):
        out = os.path.join(tempfile.mkdtemp(prefix="brelwick-preview.", dir=os.environ["HOME"]),
                           "lock.png")
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        r = run(self.path("bin/brelwick"), "preview", out, "--time", "9:41",
                "--name", "Mina Park", env=env, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(png_size(out), (2880, 1800))


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="brelwick-deb.")
        make("deb", f"DEB_DIR={cls.out}")
        arch = run("dpkg", "--print-architecture").stdout.strip()
        cls.deb = os.path.join(cls.out, f"brelwick_{VERSION}-1_{arch}.deb")
        cls.arch = arch

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_control_fields(self):
        r = run("dpkg-deb", "--field", self.deb)
        self.assertEqual(r.returncode, 0, r.stderr)
        fields = dict(re.findall(r"(?m)^([A-Za-z-]+): (.*)$", r.stdout))
        self.assertEqual(fields["Package"], "brelwick")
        self.assertEqual(fields["Version"], f"{VERSION}-1")
        self.assertEqual(fields["Architecture"], self.arch)
        # Computed from the program's libraries, so each library it links is there.
        depends = {d.split()[0] for d in fields["Depends"].split(", ")}
        for package in ("libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6dbus6",
                        "libssl3", "libx11-6", "libxss1"):
            self.assertIn(package, depends)
        self.assertTrue(any(d.startswith("libicu") for d in depends), depends)
        self.assertFalse([d for d in depends if d.endswith("-dev")], depends)
        self.assertTrue(run("dpkg-deb", "--info", self.deb).stdout)

    def test_contents_are_the_installed_tree_owned_by_root(self):
        r = run("dpkg-deb", "--contents", self.deb)
        self.assertEqual(r.returncode, 0, r.stderr)
        files = set()
        for line in r.stdout.splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", path)
            if not mode.startswith("d"):
                files.add(path.removeprefix("./"))
        expected = installed_files("usr") | {"usr/share/man/man1/brelwick.1.gz",
                                            "usr/share/doc/brelwick/copyright",
                                            "usr/share/doc/brelwick/changelog.Debian.gz",
                                            "usr/share/lintian/overrides/brelwick"}
        self.assertEqual(files, expected)

    def test_lintian_finds_nothing_wrong(self):
        r = run("lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", self.deb,
                timeout=300)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r"(?m)^[EW]:", r.stdout)


if __name__ == "__main__":
    part = sys.argv.pop(1)
    unittest.main(defaultTest=part, verbosity=2)

"""scripts/run as a newcomer runs it, without a display: the whole job against
the demo server, and the FreeTDS path against a listener of the test's own;
and with a display, its tool open while another session of the same Wine
prefix comes and goes, or while a second scripts/run comes and goes.

Each run gets a Wine prefix of its own (LOGCLEAN_RUN_PREFIX, handed to
scripts/run as LOGCLEAN_WINEPREFIX), so that the tests beside it in the
shared prefix are never stopped, and every process of that prefix must be
gone once scripts/run has returned. The runs start from a shell that exports
Wine settings of its own (a prefix of the user's, WINEARCH=win32) and
CDPATH, as a Wine user's shell may: scripts/run keeps to its own.

Each run keeps its files (demo/, freetds/, screenshots/) in a directory of
its own below LOGCLEAN_RUN_TESTDATA, never in the tree's build/. The demo
run keeps them in LOGCLEAN_RUN_DIR, where any run of the other tests that
was given no directory of its own would write: once the others are done,
KeptFiles finds the demo run's files as they were.
"""
import hashlib
import json
import os
import shutil
import socket
import struct
import subprocess
import threading
import time
import unittest

ROOT = os.environ["LOGCLEAN_ROOT"]
PREFIX = os.environ["LOGCLEAN_RUN_PREFIX"]
RUN = os.path.join(ROOT, "scripts", "run")
TESTDATA = os.environ["LOGCLEAN_RUN_TESTDATA"]
KEPT = os.environ["LOGCLEAN_RUN_DIR"]
KEPT_SNAPSHOT = os.path.join(TESTDATA, "kept.json")
SCREENSHOTS = ["1-started", "2-listed", "3-shrink-box", "4-shrunk"]
FAILURE_TEXT = "数据库连接失败，请确认是否开启服务或者本机有sqlserver数据库软件？"
HINT_TEXT = "请注意查看日志大小，小于50M，就别蹂躏了！"
PROBE = os.environ["LOGCLEAN_PROBE"]
PASSWORD = "Run-Test-Marker-7f3a"
# The prefix of the user's own Windows programs, which the caller's shell
# exports; the runs must never make or touch it.
USERS_PREFIX = os.path.join(TESTDATA, "users-wineprefix")


def run_env(run_dir, password=PASSWORD):
    env = dict(os.environ, LOGCLEAN_WINEPREFIX=PREFIX, LOGCLEAN_PASSWORD=password, LOGCLEAN_RUN_DIR=run_dir,
               WINEPREFIX=USERS_PREFIX, WINEARCH="win32", CDPATH=".")
    env.pop("DISPLAY", None)
    return env


def wine_env(**settings):
    """The environment of the test's own Wine commands in the runs' prefix."""
    env = dict(os.environ, WINEPREFIX=PREFIX, WINEARCH="win64", **settings)
    env.pop("LOGCLEAN_PASSWORD", None)
    return env


def fresh_dir(name):
    """An empty directory: name below TESTDATA, or an absolute path."""
    path = os.path.join(TESTDATA, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def snapshot(top):
    """Every file and directory below top with its inode, modification time,
    size and content, but for the directories of later runs (run-2, ...):
    a file laid out afresh, even with the same bytes, shows."""
    found = {}
    for folder, folders, files in os.walk(top):
        if folder == top:
            folders[:] = [f for f in folders if not f.startswith("run-")]
        for name in folders + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            digest = None
            if not os.path.isdir(path):
                with open(path, "rb") as f:
                    digest = hashlib.file_digest(f, "sha256").hexdigest()
            found[os.path.relpath(path, top)] = [info.st_ino, info.st_mtime_ns, info.st_size, digest]
    return found


def read_text(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def wait_for(condition, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(step)
    return condition()


def prefix_processes():
    """{pid: (executable, command line, environment)} of this prefix's processes,
    and of the ones that scripts/run started for it."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = dict(e.split(b"=", 1) for e in f.read().split(b"\0") if b"=" in e)
            if PREFIX.encode() not in (env.get(b"WINEPREFIX"), env.get(b"LOGCLEAN_WINEPREFIX")):
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
            exe = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue  # gone, or not ours to read
        found[int(pid)] = (exe, command, env)
    return found


def probe_windows_environments():
    """Names of this prefix's Windows processes whose Windows environment holds
    the password variable, or None when the probe could not look."""
    # A probe must never start a Wine server of its own.
    env = wine_env(WINESERVER="/bin/false", WINEDEBUG="-all")
    try:
        result = subprocess.run(["wine", PROBE, "LOGCLEAN_PASSWORD"], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        return None
    lines = result.stdout.split()
    return set(lines[1:]) if result.returncode == 0 and lines[:1] == ["probed"] else None


class Run:
    """scripts/run with its output, watching meanwhile who holds the password:
    in the Unix environment, and, while the tool runs, in the Windows one."""

    def __init__(self, args, env, probed=None, timeout=280):
        self.holders = set()
        self.probed = probed or threading.Event()  # set once the Windows side was looked at
        process = subprocess.Popen([RUN, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        watching = threading.Event()
        watcher = threading.Thread(target=self._watch, args=(env.get("LOGCLEAN_PASSWORD"), watching))
        watcher.start()
        try:
            out, err = process.communicate(timeout=timeout)
        finally:
            watching.set()
            watcher.join()
        self.code = process.returncode
        self.out = out.decode(errors="replace")
        self.err = err.decode(errors="replace")

    def _watch(self, password, done):
        while password and not done.is_set():
            tool_runs = False
            for exe, command, env in prefix_processes().values():
                tool_runs = tool_runs or "logclean.exe" in command
                # The shell of scripts/run received it, and its forks share its
                # memory; before the shell, scripts/run is env of its #! line.
                if env.get(b"LOGCLEAN_PASSWORD") == password.encode() and not exe.endswith(("/bash", "/env")):
                    self.holders.add(command)
            if tool_runs:
                found = probe_windows_environments()
                if found is not None:
                    self.holders |= found
                    self.probed.set()
            time.sleep(0.05)

    def __str__(self):
        return f"exit code {self.code}\n--- stdout\n{self.out}\n--- stderr (end)\n{self.err[-3000:]}"


class PrefixTest(unittest.TestCase):
    @staticmethod
    def processes(name):
        return [c for _, c, _ in prefix_processes().values() if name in c]

    def assertNothingLeftBehind(self):
        wait_for(lambda: not prefix_processes(), 30)
        self.assertEqual([c for _, c, _ in prefix_processes().values()], [], "processes left behind")
        self.assertFalse(os.path.exists(USERS_PREFIX), "the caller's own prefix was never made")

    def assertOnlyTheToolHeldThePassword(self, run, probed=True):
        if probed:
            self.assertTrue(run.probed.is_set(), "the Windows environments were looked at")
        self.assertEqual({c for c in run.holders if "logclean.exe" not in c}, set(),
                         "the password reached other processes")


class DemoRun(PrefixTest):
    def test_the_whole_job_in_four_screenshots(self):
        if os.path.exists(KEPT_SNAPSHOT):
            os.remove(KEPT_SNAPSHOT)
        run = Run([], run_env(fresh_dir(KEPT)))
        self.assertEqual(run.code, 0, run)
        pictures = []
        for name in SCREENSHOTS:
            path = os.path.join(KEPT, "screenshots", name + ".png")
            self.assertIn(path, run.out)
            with open(path, "rb") as f:
                picture = f.read()
            self.assertEqual(picture[:8], b"\x89PNG\r\n\x1a\n", name)
            width, height = struct.unpack(">II", picture[16:24])
            self.assertGreater(width * height, 300 * 200, name)
            pictures.append(picture)
        self.assertEqual(len(set(pictures)), 4, "each step shows something else")
        self.assertIn(HINT_TEXT, run.out, run)
        demo_log = os.path.join(KEPT, "demo", "data", "Brenvalottidb_log.ldf")
        self.assertLess(os.path.getsize(demo_log), 96 * 1024 * 1024, "the shrink cut the demo's log file")
        self.assertIn("demo log file before: 100663296 bytes", run.out)
        # The demo server takes any password: one of a real server's, tried
        # on the demo, is written nowhere.
        self.assertIn("LOGCLEAN_PASSWORD is not handed to the tool", run.out)
        for folder, _, files in os.walk(KEPT):
            for name in files:
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertNotIn(PASSWORD.encode(), f.read(), os.path.join(folder, name))
        # The run may end before a probe of the Windows side gets its turn;
        # the FreeTDS run waits for one.
        self.assertOnlyTheToolHeldThePassword(run, probed=False)
        self.assertNothingLeftBehind()
        # For KeptFiles, once the other run tests are done.
        with open(KEPT_SNAPSHOT, "w") as f:
            json.dump(snapshot(KEPT), f)


class KeptFiles(unittest.TestCase):
    def test_the_other_run_tests_leave_the_demo_run_s_files_as_they_were(self):
        self.assertTrue(os.path.exists(KEPT_SNAPSHOT), "the demo run finished before the other run tests")
        with open(KEPT_SNAPSHOT) as f:
            before = json.load(f)
        self.assertEqual(sorted(p for p in before if p.startswith("screenshots" + os.sep)),
                         [os.path.join("screenshots", name + ".png") for name in SCREENSHOTS])
        self.assertEqual(snapshot(KEPT), before)


class TdsListener:
    """A TCP listener on a free port of 127.0.0.1 that answers FreeTDS's
    pre-login without encryption, takes its login, and closes once `release`
    is set (the connect hangs until then)."""

    def __init__(self, release):
        self.release = release
        self.server = socket.create_server(("127.0.0.1", 0))
        self.server.settimeout(200)
        self.port = self.server.getsockname()[1]
        self.first_type = None
        self.login = None
        self.thread = threading.Thread(target=self._serve)
        self.thread.start()

    def _serve(self):
        try:
            client, _ = self.server.accept()
        except OSError:
            return
        with client:
            client.settimeout(60)
            self.first_type, _ = self._packet(client)
            # Pre-login answer: version 16.0.2000, encryption not supported.
            body = bytes([0, 0, 11, 0, 6, 1, 0, 17, 0, 1, 0xFF, 16, 0, 0x07, 0xD0, 0, 0, 2])
            client.sendall(struct.pack(">BBHHBB", 4, 1, 8 + len(body), 0, 1, 0) + body)
            kind, self.login = self._packet(client)
            if kind != 0x10:
                self.login = None
            self.release.wait(60)
        self.server.close()

    @staticmethod
    def _packet(client):
        def take(n):
            data = b""
            while len(data) < n:
                chunk = client.recv(n - len(data))
                if not chunk:
                    raise ConnectionError("closed")
                data += chunk
            return data
        header = take(8)
        return header[0], take(struct.unpack(">H", header[2:4])[0] - 8)

    def login_field(self, offset):
        """A text of the login by its offset/length pair (MS-TDS LOGIN7)."""
        at, length = struct.unpack("<HH", self.login[offset:offset + 4])
        raw = self.login[at:at + 2 * length]
        if offset == 44:  # the password: nibbles swapped, then XOR 0xA5
            raw = bytes((((b ^ 0xA5) & 0x0F) << 4) | ((b ^ 0xA5) >> 4) for b in raw)
        return raw.decode("utf-16-le")

    def close(self):
        self.release.set()
        self.server.close()
        self.thread.join()


class FreeTdsRun(PrefixTest):
    def test_the_driver_reaches_the_server_and_the_failure_shows_in_red(self):
        # A Wine server that runs already, as scripts/test leaves one, and
        # whose desktop process has ended: scripts/run must start that
        # without the password, and must leave the server running.
        run_dir = fresh_dir("freetds")
        env = run_env(run_dir)
        env.pop("LOGCLEAN_PASSWORD")
        subprocess.run([os.path.join(ROOT, "scripts", "prepare-wine")], env=env, check=True, timeout=200,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=wine_env(), timeout=60)
        wait_for(lambda: not self.processes("explorer.exe"), 30)
        self.assertEqual(self.processes("explorer.exe"), [])

        # The tool waits on the login while the Windows side is looked at.
        probed = threading.Event()
        listener = TdsListener(probed)
        try:
            run = Run(["--server", f"127.0.0.1,{listener.port}"], run_env(run_dir, "s3cret=!"), probed)
        finally:
            listener.close()
        self.assertEqual(listener.first_type, 0x12, "the first packet is a TDS 7 pre-login")
        self.assertIsNotNone(listener.login, "the login follows")
        self.assertEqual(struct.unpack("<I", listener.login[4:8])[0], 0x74000004, "TDS 7.4")
        self.assertEqual([listener.login_field(o) for o in (40, 44, 68)], ["sa", "s3cret=!", "Brenvalottidb"])
        self.assertIn(f"1-started  status (red): {FAILURE_TEXT}", run.out, run)
        self.assertIn(f"screenshot: {run_dir}/screenshots/1-started.png", run.out)
        self.assertIn("logclean exit code: 0", run.out)
        self.assertEqual(run.code, 0, run)
        self.assertOnlyTheToolHeldThePassword(run)
        self.assertNotEqual(self.processes("wineserver"), [], "the server scripts/run found still runs")
        subprocess.run(["wineserver", "-k"], env=wine_env(), timeout=60)
        self.assertNothingLeftBehind()

    def test_settings_freetds_would_not_pass_on_are_refused_before_anything_starts(self):
        run_dir = os.path.join(TESTDATA, "refused")
        shutil.rmtree(run_dir, ignore_errors=True)
        cases = [
            (["--database", "a;b"], PASSWORD, "database ('a;b')"),
            (["--login=ad}min"], PASSWORD, "login ('ad}min')"),
            (["--login", "管理员"], PASSWORD, "login ('管理员')"),
            (["--database", "x" * 129], PASSWORD, "at 128 characters"),
            ([], "pa{ss", "password (LOGCLEAN_PASSWORD)"),
            ([], "pässword", "password (LOGCLEAN_PASSWORD)"),
        ]
        for args, password, said in cases:
            with self.subTest(args=args):
                env = run_env(run_dir, password)
                env["LOGCLEAN_WINEPREFIX"] = os.path.join(PREFIX, "never-made")
                result = subprocess.run([RUN, "--server", "db.example", *args], env=env,
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 2, result)
                self.assertIn(said, result.stderr)
                self.assertNotIn(password, result.stderr, "the password is never shown")
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(env["LOGCLEAN_WINEPREFIX"]), "Wine never started")
                self.assertFalse(os.path.exists(env["LOGCLEAN_RUN_DIR"]), "nothing was written")


class Session:
    """A shell that uses the prefix as scripts/test does, around its tests:
    it joins the prefix's sessions (and prepares the prefix), and leaves
    them when told."""

    SCRIPT = ". scripts/wine-env.sh; . scripts/wine-session.sh; wine_session_begin; echo joined; read -r _; " \
             "wine_session_end; echo left"

    def __init__(self, env):
        self.process = subprocess.Popen(["bash", "-c", self.SCRIPT], cwd=ROOT, env=env, text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        assert self.process.stdout.readline() == "joined\n"

    def leave(self):
        if self.process.returncode is not None:
            return  # left already
        out, _ = self.process.communicate("\n", timeout=120)
        assert out == "left\n", out


class SharedPrefixRun(PrefixTest):
    """The tool that scripts/run has open on a display keeps running while
    another session of the prefix ends, whichever of the two started the
    Wine server; the last to end stops it. A second scripts/run beside it
    leaves its files alone."""

    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("needs a display for scripts/run to open the tool on")

    @staticmethod
    def display_env(run_dir):
        env = dict(run_env(run_dir), DISPLAY=os.environ["DISPLAY"])
        env.pop("LOGCLEAN_PASSWORD")
        return env

    def open_tool(self, run_dir):
        # Its output beside the run directory, for a failure to show.
        output = run_dir + ".out"
        with open(output, "wb") as out:
            run = subprocess.Popen([RUN], env=self.display_env(run_dir), stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop, run)
        wait_for(lambda: self.tools() or run.poll() is not None, 240)
        self.assertNotEqual(self.tools(), [], f"scripts/run opened the tool\n--- its output\n{read_text(output)}")
        return run

    @staticmethod
    def tools():
        return [pid for pid, (_, command, _) in prefix_processes().items() if "logclean.exe" in command]

    def stop(self, run):
        """After a failure: ends the tool, so that scripts/run ends its session."""
        if run.poll() is None:
            for pid in self.tools():
                os.kill(pid, 9)
            try:
                run.wait(timeout=120)
            except subprocess.TimeoutExpired:
                run.kill()

    def close_tool(self, run):
        """Closes the tool's window as a user would; scripts/run ends with the
        tool's exit code."""
        subprocess.run(["wine", "taskkill", "/im", "logclean.exe"], env=wine_env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.assertEqual(run.wait(timeout=120), 0, "scripts/run ends with the tool's exit code")

    def test_a_session_that_ends_leaves_the_tool_running(self):
        for tool_first in (True, False):
            with self.subTest(tool_first=tool_first):
                run_dir = fresh_dir(f"session-{'tool' if tool_first else 'session'}-first")
                if tool_first:
                    run = self.open_tool(run_dir)
                    Session(self.display_env(run_dir)).leave()
                else:
                    session = Session(self.display_env(run_dir))
                    # Left after a failure too, before the next test uses the prefix.
                    self.addCleanup(session.leave)
                    run = self.open_tool(run_dir)
                    session.leave()
                self.assertIsNone(run.poll(), "scripts/run still waits on the tool")
                self.assertNotEqual(self.tools(), [], "the tool still runs")
                self.close_tool(run)
                self.assertNothingLeftBehind()

    def test_a_second_run_leaves_the_open_tool_s_files_alone(self):
        run_dir = fresh_dir("open-tool")
        first = self.open_tool(run_dir)
        journal = os.path.join(run_dir, "demo", "journal.jsonl")
        # Connected, the tool calls nothing more until a click.
        self.assertTrue(wait_for(lambda: '"fn":"SQLDriverConnect"' in read_text(journal), 60), "the tool connected")
        before = snapshot(run_dir)
        second = Run([], run_env(run_dir))
        self.assertEqual(second.code, 0, second)
        self.assertEqual(snapshot(run_dir), before, "the open tool's demo files are as they were")
        self.assertIsNone(first.poll(), "scripts/run still waits on the tool")
        self.assertNotEqual(self.tools(), [], "the tool still runs")
        # The second run did the whole job in a directory of its own.
        self.assertIn(f"{run_dir} is in use by the scripts/run of pid {first.pid}", second.out)
        for name in SCREENSHOTS:
            self.assertIn(f"screenshot: {run_dir}/run-2/screenshots/{name}.png", second.out)
        self.close_tool(first)
        self.assertNothingLeftBehind()


if __name__ == "__main__":
    unittest.main()

"""The scripts as people start them: two builds of one directory, or two test
runs of one tree, at once; two set-ups at once, and one with nothing to do;
a shell that exports its own Wine settings and CDPATH; scripts/run with a
display that does not answer, or a directory it cannot write; and ShellCheck
over every script.

Each case works in a fresh directory below LOGCLEAN_SCRIPTS_TESTDATA.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

ROOT = os.environ["LOGCLEAN_ROOT"]
TESTDATA = os.environ["LOGCLEAN_SCRIPTS_TESTDATA"]
TIMEOUT = 120


def fresh_dir(name):
    path = os.path.join(TESTDATA, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def wait_for(condition, timeout=TIMEOUT, step=0.05):
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(step)
    return condition()


def read_text(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def parents(path):
    """path and every directory above it."""
    found = [path]
    while found[-1] != os.path.dirname(found[-1]):
        found.append(os.path.dirname(found[-1]))
    return found


def write_program(path, text):
    with open(path, "w") as f:
        f.write("#!/usr/bin/env bash\n" + text)
    os.chmod(path, 0o755)


class Started:
    """A command in the background, its output in files of its own."""

    def __init__(self, command, directory, name, env=None):
        self.out_path = os.path.join(directory, name + ".out")
        self.err_path = os.path.join(directory, name + ".err")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen(command, cwd=ROOT, env=env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err)

    def err(self):
        return read_text(self.err_path)

    def out(self):
        return read_text(self.out_path)

    def wait(self):
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise

    def __str__(self):
        return f"--- stdout\n{self.out()}\n--- stderr\n{self.err()}"


# A build step that fails when another one of the same directory runs
# beside it, and stays in until the test releases it.
BUILD_STEP = """\
dir=$1
mkdir "$dir/busy" 2>/dev/null || { echo "step $2: another build of $dir runs beside this one" >&2; exit 1; }
touch "$dir/entered-$2"
for ((i = 0; i < 2400; i++)); do [ -e "$dir/release" ] && break; sleep 0.05; done
rmdir "$dir/busy"
"""


class BuildLock(unittest.TestCase):
    def setUp(self):
        self.dir = fresh_dir("build")
        self.step = os.path.join(TESTDATA, "step")
        write_program(self.step, BUILD_STEP)

    def start(self, name, lock=None):
        """The step, alone or under lock: build_locked, or tests_locked (the
        wait of scripts/test)."""
        step = [self.step, self.dir, name]
        if lock:
            step = ["bash", "-c", f'. scripts/build-lock.sh; {lock} "$@"', "scripts/fixture", self.dir, *step]
        return Started(step, TESTDATA, name)

    def entered(self, name):
        return os.path.exists(os.path.join(self.dir, "entered-" + name))

    def release(self):
        open(os.path.join(self.dir, "release"), "w").close()

    def test_the_fixture_shows_two_builds_that_overlap(self):
        self.addCleanup(self.release)
        first = self.start("first")
        self.assertTrue(wait_for(lambda: self.entered("first")), first)
        second = self.start("second")
        self.assertEqual(second.wait(), 1, second)
        self.assertIn("another build", second.err())
        self.release()
        self.assertEqual(first.wait(), 0, first)

    def assert_the_second_waits_for_the_first_and_says_so(self, lock, said):
        self.addCleanup(self.release)
        first = self.start("first", lock)
        self.assertTrue(wait_for(lambda: self.entered("first")), first)
        second = self.start("second", lock)
        said = f"scripts/fixture: {said}"
        self.assertTrue(wait_for(lambda: said in second.err() or second.process.poll() is not None), second)
        self.assertIn(said, second.err())
        self.assertFalse(self.entered("second"), "the second waits outside")
        self.release()
        self.assertEqual(first.wait(), 0, first)
        self.assertEqual(second.wait(), 0, second)
        self.assertTrue(self.entered("second"), "the second ran once the first had finished")
        self.assertEqual(second.err().count("\n"), 1, "one line")

    def test_what_the_locks_make_is_not_for_others_to_write_whatever_the_umask(self):
        # As the scripts start: the shell's habits first, then the lock.
        made = os.path.join(self.dir, "made")
        subprocess.run(["bash", "-c", '. scripts/clean-shell.sh; . scripts/build-lock.sh; tests_locked "$1" true',
                        "scripts/fixture", made], cwd=ROOT, check=True, timeout=TIMEOUT,
                       preexec_fn=lambda: os.umask(0))
        for path in (made, os.path.join(made, ".logclean-test.lock")):
            self.assertEqual(os.stat(path).st_mode & 0o022, 0, path)

    def test_a_second_build_waits_for_the_first_and_says_so(self):
        self.assert_the_second_waits_for_the_first_and_says_so(
            "build_locked", f"waiting for another build of {self.dir} to finish")

    def test_a_second_test_run_of_the_tree_waits_for_the_first_and_says_so(self):
        self.assert_the_second_waits_for_the_first_and_says_so(
            "tests_locked", f"waiting for another scripts/test of {self.dir} to finish")


# Stand-ins for apt-get, dpkg-query, locale, id and sudo: apt-get fails when
# another one runs beside it, and its update stays in until the test
# releases it; dpkg-query knows the packages that apt-get installed; id says
# the set-up runs as a user, whatever the test runs as, so that it goes
# through sudo, which records its calls (and fails them where the test says).
SETUP_STANDINS = {
    "apt-get": """\
state=$SETUP_STANDIN_STATE
mkdir "$state/busy" 2>/dev/null || { echo "E: apt-get runs beside another apt-get" >&2; exit 100; }
echo "$*" >>"$state/calls"
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    update)
      touch "$state/entered"
      for ((w = 0; w < 2400; w++)); do [ -e "$state/release" ] && break; sleep 0.05; done ;;
    install)
      for p in "${args[@]:i+1}"; do [[ $p == -* ]] || echo "$p" >>"$state/installed"; done ;;
  esac
done
rmdir "$state/busy"
""",
    "dpkg-query": """\
state=$SETUP_STANDIN_STATE
package=${!#}
if grep -qxF "$package" "$state/missing" && ! grep -qxF "$package" "$state/installed" 2>/dev/null; then
  exit 1
fi
printf 'install ok installed'
""",
    "locale": "printf 'C\\nC.utf8\\nPOSIX\\nzh_CN.utf8\\n'\n",
    "id": '[ "$1" = -u ] && echo 1000 || exec /usr/bin/id "$@"\n',
    "sudo": """\
printf '%s\t' "$@" >>"$SETUP_STANDIN_STATE/sudo"; echo >>"$SETUP_STANDIN_STATE/sudo"
[ ! -e "$SETUP_STANDIN_STATE/no-sudo" ] || { echo "sudo: not to be called" >&2; exit 1; }
exec "$@"
""",
}


class Setup(unittest.TestCase):
    def setUp(self):
        # The lock's directory as it is, links resolved: root's set-up takes
        # a lock only where no link leads elsewhere.
        self.state = os.path.realpath(fresh_dir("setup"))
        standins = os.path.join(self.state, "bin")
        os.makedirs(standins)
        for name, text in SETUP_STANDINS.items():
            write_program(os.path.join(standins, name), text)
        self.lock = os.path.join(self.state, "locks", "setup.lock")
        os.makedirs(os.path.dirname(self.lock), mode=0o755)
        for folder in parents(self.lock)[1:]:
            if os.stat(folder).st_mode & 0o022:
                self.skipTest(f"{folder} may be written by others: set-up would refuse any lock below it")
        self.env = dict(os.environ, PATH=standins + os.pathsep + os.environ["PATH"],
                        SETUP_STANDIN_STATE=self.state, LOGCLEAN_SETUP_LOCK=self.lock)
        self.setup = os.path.join(ROOT, "scripts", "setup")
        self.release = os.path.join(self.state, "release")
        self.addCleanup(lambda: open(self.release, "w").close())

    def state_file(self, name):
        return read_text(os.path.join(self.state, name)).splitlines()

    def missing(self, *packages):
        with open(os.path.join(self.state, "missing"), "w") as f:
            f.write("".join(p + "\n" for p in packages))

    def test_two_set_ups_at_once_install_once_as_root_under_the_lock(self):
        self.missing("fonts-arphic-uming")
        first = Started([self.setup], self.state, "first", self.env)
        entered = os.path.join(self.state, "entered")
        self.assertTrue(wait_for(lambda: os.path.exists(entered) or first.process.poll() is not None), first)
        self.assertTrue(os.path.exists(entered), first)
        second = Started([self.setup], self.state, "second", self.env)
        said = "setup: waiting for another scripts/setup on this machine to finish"
        self.assertTrue(wait_for(lambda: said in second.err() or second.process.poll() is not None), second)
        self.assertIn(said, second.err())
        open(self.release, "w").close()

        self.assertEqual(first.wait(), 0, first)
        self.assertEqual(second.wait(), 0, second)
        self.assertIn("setup: installing fonts-arphic-uming", first.out())
        self.assertNotIn("installing", second.out(), "the second found the package installed")
        calls = self.state_file("calls")
        self.assertEqual([c.split()[-1] for c in calls], ["update", "fonts-arphic-uming"], calls)
        self.assertIn("install", calls[1].split())
        # Each took the lock through sudo; nobody but its owner may open it.
        self.assertEqual([c.split("\t")[1:3] for c in self.state_file("sudo")], [["--locked", self.lock]] * 2)
        self.assertEqual(os.stat(self.lock).st_mode & 0o777, 0o600)

    def test_a_set_up_with_nothing_missing_takes_no_lock_and_runs_no_sudo(self):
        self.missing()
        open(os.path.join(self.state, "no-sudo"), "w").close()
        result = subprocess.run([self.setup], env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 0, result)
        self.assertEqual((result.stdout, result.stderr), ("", ""))
        self.assertEqual(self.state_file("sudo"), [], "sudo was not called")
        self.assertFalse(os.path.exists(self.lock), "no lock was taken")

    def test_a_lock_where_another_user_could_put_a_name_is_refused(self):
        self.missing("fonts-arphic-uming")
        places = os.path.join(self.state, "places")
        os.makedirs(os.path.join(places, "private"), mode=0o755)
        cases = {  # the lock's directory: how it is made
            "shared": lambda d: (os.makedirs(d), os.chmod(d, 0o1777)),
            "shared/private": lambda d: os.makedirs(d, mode=0o755),
            "link": lambda d: os.symlink(os.path.join(places, "private"), d),
        }
        if os.geteuid() == 0:
            cases["nobody's"] = lambda d: (os.makedirs(d), os.chown(d, 65534, 65534))
        for name, make in cases.items():
            with self.subTest(directory=name):
                folder = os.path.join(places, name)
                make(folder)
                env = dict(self.env, LOGCLEAN_SETUP_LOCK=os.path.join(folder, "setup.lock"))
                result = subprocess.run([self.setup], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                        text=True, timeout=TIMEOUT)
                self.assertEqual(result.returncode, 1, result)
                self.assertIn(f"setup: {folder} is not written by root alone", result.stderr)
                self.assertNotIn("setup.lock", os.listdir(folder), "nothing was made there")
                self.assertEqual(self.state_file("calls"), [], "nothing was installed")


class Display(unittest.TestCase):
    def test_a_display_that_does_not_answer_is_refused_before_wine_starts(self):
        work = fresh_dir("display")
        display = next(f":{n}" for n in range(77, 200)
                       if subprocess.run(["xdpyinfo", "-display", f":{n}"], capture_output=True).returncode != 0)
        env = dict(os.environ, DISPLAY=display, LOGCLEAN_WINEPREFIX=os.path.join(work, "prefix"),
                   LOGCLEAN_RUN_DIR=os.path.join(work, "run"))
        env.pop("LOGCLEAN_PASSWORD", None)
        result = subprocess.run([os.path.join(ROOT, "scripts", "run")], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 2, result)
        self.assertIn(f"the display {display} (DISPLAY) does not answer", result.stderr)
        self.assertIn("env -u DISPLAY scripts/run", result.stderr, "how to run headless")
        self.assertFalse(os.path.exists(env["LOGCLEAN_WINEPREFIX"]), "no Wine program started")
        self.assertFalse(os.path.exists(env["LOGCLEAN_RUN_DIR"]), "nothing was written")


# Stands in for wine and wineserver: records each call with the Wine
# settings it was given, and makes what wineboot would in the prefix it was
# given.
WINE_STANDIN = """\
{ echo "${0##*/} $*"; env | grep '^WINE' | sort; echo; } >>"$STANDIN_WINE_RECORD"
if [ "$*" = "wineboot --init" ]; then
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  touch "$WINEPREFIX/system.reg"
fi
"""


class WineEnvironment(unittest.TestCase):
    """A Wine user's shell exports the settings of a Wine of its own: the
    scripts use the tree's prefix all the same, and leave the user's as it
    was."""

    def setUp(self):
        self.work = fresh_dir("wine")
        standins = os.path.join(self.work, "bin")
        os.makedirs(standins)
        for name in ("wine", "wineserver"):
            write_program(os.path.join(standins, name), WINE_STANDIN)
        self.record = os.path.join(self.work, "record")
        # The user's own prefix, as wineboot made it.
        self.users_prefix = os.path.join(self.work, "users-prefix")
        os.makedirs(os.path.join(self.users_prefix, "drive_c"))
        for name in ("system.reg", "user.reg"):
            with open(os.path.join(self.users_prefix, name), "w") as f:
                f.write("WINE REGISTRY Version 2\n#arch=win32\n")
        self.env = dict(os.environ, PATH=standins + os.pathsep + os.environ["PATH"],
                        STANDIN_WINE_RECORD=self.record, CDPATH=".",
                        WINEPREFIX=self.users_prefix, WINEARCH="win32", WINEDEBUG="+timestamp",
                        WINELOADER="/opt/other-wine/bin/wine", WINESERVER="/opt/other-wine/bin/wineserver",
                        WINEDLLPATH="/opt/other-wine/lib", WINEDLLOVERRIDES="winemenubuilder.exe=d")
        self.env.pop("LOGCLEAN_WINEPREFIX", None)
        self.before = self.listing(self.users_prefix)

    @staticmethod
    def listing(top):
        found = {}
        for folder, folders, files in os.walk(top):
            for name in folders + files:
                path = os.path.join(folder, name)
                info = os.lstat(path)
                found[os.path.relpath(path, top)] = (info.st_mtime_ns, info.st_size)
        return found

    def calls(self):
        """[(command, {variable: value})] of every call of wine and wineserver."""
        found = []
        for block in read_text(self.record).split("\n\n"):
            if block.strip():
                command, *settings = block.strip().split("\n")
                found.append((command, dict(s.split("=", 1) for s in settings)))
        return found

    def assert_own_wine(self, prefix):
        calls = self.calls()
        self.assertNotEqual(calls, [], "Wine was called")
        own = {"WINEPREFIX": prefix, "WINEARCH": "win64", "WINEDEBUG": "+timestamp",
               "WINEDLLOVERRIDES": "mscoree,mshtml="}
        for command, settings in calls:
            self.assertEqual(settings, own, command)
        self.assertEqual(self.listing(self.users_prefix), self.before, "the user's prefix is as it was")

    def run_script(self, *command):
        # By its path from the tree, as people start it: with CDPATH=.,
        # cd would print the directory it found.
        result = subprocess.run(list(command), cwd=ROOT, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 0, result)

    def test_the_tests_emulator_runs_programs_in_the_tree_s_prefix(self):
        self.run_script("scripts/wine-run", "program.exe")
        self.assert_own_wine(os.path.join(os.path.realpath(ROOT), "build", "wineprefix"))
        self.assertEqual([c for c, _ in self.calls()], ["wine program.exe"])

    def test_a_server_directory_of_another_user_s_is_forgotten(self):
        """Wine names its server's directory in the prefix, and cannot start in
        one of another user's: a prefix given back after a run as root names
        root's. The session forgets a name made for another user, or for
        nobody knows whom, and keeps one made for this user."""
        own = os.path.join(self.work, "own-prefix")
        self.env["LOGCLEAN_WINEPREFIX"] = own
        self.run_script("scripts/prepare-wine")
        note = os.path.join(own, ".logclean-sessions", "server-dir-user")
        other = "65534" if os.geteuid() == 0 else "0"
        for made_for, kept in [(str(os.geteuid()), True), (other, False), (None, False)]:
            with self.subTest(made_for=made_for):
                os.makedirs(os.path.dirname(note), exist_ok=True)
                if made_for is None:
                    if os.path.exists(note):
                        os.remove(note)
                else:
                    with open(note, "w") as f:
                        f.write(made_for + "\n")
                pointer = os.path.join(own, "wineserver")
                with open(pointer, "w") as f:
                    f.write("wine-AbC123")
                self.run_script("bash", "-c", ". scripts/wine-env.sh; . scripts/wine-session.sh; "
                                "wine_session_begin; wine_session_end")
                self.assertEqual(os.path.exists(pointer), kept)
                self.assertEqual(read_text(note), f"{os.geteuid()}\n", "noted for this user now")

    def test_the_caller_s_shell_options_and_start_up_file_stay_with_it(self):
        # An exported SHELLOPTS or BASHOPTS turns its options on in every bash
        # started below; BASH_ENV is read by every one of them first.
        marker = os.path.join(self.work, "bash-env-read")
        bash_env = os.path.join(self.work, "bash-env")
        with open(bash_env, "w") as f:
            f.write(f'echo "${{0##*/}}" >>"{marker}"\n')
        self.env.update(SHELLOPTS="braceexpand:hashall:interactive-comments:noclobber", BASHOPTS="failglob",
                        BASH_ENV=bash_env, LOGCLEAN_WINEPREFIX=os.path.join(self.work, "own-prefix"))
        # A file made, then written (noclobber); a session that joins and
        # leaves, looking for other sessions' files (failglob), as the scripts
        # do after their first line.
        self.run_script("scripts/prepare-wine")
        self.run_script("bash", "-c", ". scripts/clean-shell.sh; . scripts/wine-env.sh; . scripts/wine-session.sh; "
                        "wine_session_begin; wine_session_end")
        self.assertEqual(read_text(marker).split(), ["prepare-wine", "bash"], "only the first shell read it")

    def test_a_prefix_is_prepared_where_the_project_s_setting_says(self):
        own = os.path.join(self.work, "own-prefix")
        self.env["LOGCLEAN_WINEPREFIX"] = own
        self.run_script("scripts/prepare-wine")
        self.assert_own_wine(own)
        self.assertTrue(os.path.exists(os.path.join(own, ".logclean-settings")), "the settings went there")


class Unwritable(unittest.TestCase):
    """A directory the scripts cannot write ends them at once, named with its
    owner: a build/ that a run as root left, or a run directory of another
    user's. Root writes everything, so as root the scripts run as nobody, from
    a copy that nobody can reach; and root is refused a tree whose Wine prefix
    is another user's."""

    def setUp(self):
        # Outside the tree's build/, which the scripts beside this test look
        # at before they run.
        self.tree = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tree, True)
        if os.geteuid() == 0:
            os.chmod(self.tree, 0o755)
            self.as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
            self.user = "nobody"
        else:
            self.as_user = []
            self.user = None
        shutil.copytree(os.path.join(ROOT, "scripts"), os.path.join(self.tree, "scripts"))

    def refused(self, script, env=None, as_user=True):
        env = dict(os.environ, **(env or {}))
        command = [*(self.as_user if as_user else []), os.path.join(self.tree, "scripts", script)]
        result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 2, result)
        self.assertEqual(result.stdout, "")
        return result.stderr

    def test_a_build_directory_left_by_a_run_as_root(self):
        if not self.user:
            self.skipTest("only root can leave files of root's")
        build = os.path.join(self.tree, "build")
        log = os.path.join(build, "windows", ".ninja_log")
        give_back = f"Give it back to you with: sudo chown -R {self.user}: '{build}'\n"
        cases = [
            # what root left, what is named, the rest of the message
            ("build/", build, " (what a run as root, such as one under sudo, makes is root's)\n" + give_back),
            ("a file in the user's build/", log,
             " (what a run as root, such as one under sudo, makes is root's)\n" + give_back),
            ("the tree, without a build/", self.tree, "\n"),
        ]
        for left, named, rest in cases:
            shutil.rmtree(build, ignore_errors=True)
            if left != "the tree, without a build/":
                os.makedirs(os.path.dirname(log))
                open(log, "w").close()
            if left == "a file in the user's build/":
                for folder, _, _ in os.walk(build):
                    os.chown(folder, 65534, 65534)
            for script in ("run", "test", "bench"):
                with self.subTest(left=left, script=script):
                    said = self.refused(script, {"LOGCLEAN_RUN_DIR": ""})
                    self.assertEqual(said, f"scripts/{script}: {named} belongs to root, and you cannot write it{rest}")

    def test_a_run_directory_of_the_user_s_keeps_what_else_is_in_it(self):
        # What the user keeps there is not the run's to write; the run goes
        # on, to stop at the build/ it cannot write.
        runs = os.path.join(self.tree, "runs")
        os.makedirs(os.path.join(runs, "old-notes"))
        build = os.path.join(self.tree, "build")
        os.makedirs(build)
        if self.user:
            os.chown(runs, 65534, 65534)
        else:
            os.chmod(os.path.join(runs, "old-notes"), 0o555)
            os.chmod(build, 0o555)
            self.addCleanup(os.chmod, build, 0o755)
            self.addCleanup(os.chmod, os.path.join(runs, "old-notes"), 0o755)
        said = self.refused("run", {"LOGCLEAN_RUN_DIR": runs})
        self.assertRegex(said, f"^scripts/run: (you cannot write )?{re.escape(build)}[ ,]")

    def test_root_in_a_tree_whose_wine_prefix_is_a_user_s(self):
        if not self.user:
            self.skipTest("needs root, and a prefix of another user's")
        prefix = os.path.join(self.tree, "build", "wineprefix")
        os.makedirs(prefix)
        os.chown(prefix, 65534, 65534)
        for script in ("run", "test", "bench"):
            with self.subTest(script=script):
                said = self.refused(script, as_user=False)
                self.assertEqual(said, f"scripts/{script}: the Wine prefix {prefix} belongs to nobody, and Wine runs"
                                       " a prefix for its owner alone: run the scripts as nobody\n")
        self.assertEqual(os.listdir(os.path.join(self.tree, "build")), ["wineprefix"], "nothing was made")

    def test_a_run_directory_that_cannot_be_written(self):
        runs = os.path.join(self.tree, "runs")
        os.makedirs(runs)
        if self.user:
            owner = "belongs to root, and you cannot write it"
        else:
            os.chmod(runs, 0o555)
            self.addCleanup(os.chmod, runs, 0o755)
            owner = "though it is yours"
        said = self.refused("run", {"LOGCLEAN_RUN_DIR": runs})
        self.assertRegex(said, f"^scripts/run: (you cannot write )?{re.escape(runs)}.*{owner}")
        self.assertIn("LOGCLEAN_RUN_DIR names it", said)
        self.assertNotIn("run-2", said)


class ShellCheck(unittest.TestCase):
    def test_every_script_and_sourced_file_passes(self):
        scripts = []
        for folder, folders, names in os.walk(ROOT):
            if folder == ROOT:
                folders[:] = [f for f in folders if f not in ("build", ".git")]
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    first = f.readline()
                if name.endswith(".sh") or re.match(rb"#!.*\b(ba)?sh\b", first):
                    scripts.append(os.path.relpath(path, ROOT))
        self.assertIn(os.path.join("scripts", "run"), scripts)
        self.assertIn(os.path.join("scripts", "wine-env.sh"), scripts)
        result = subprocess.run(["shellcheck", *sorted(scripts)], cwd=ROOT, capture_output=True, text=True,
                                timeout=TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()

"""The scripts as people start them: two builds of one directory at once, two
set-ups at once, and scripts/run with a display that does not answer.

Each case works in a fresh directory below LOGCLEAN_SCRIPTS_TESTDATA.
"""
import os
import shutil
import subprocess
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

    def start(self, name, locked):
        step = [self.step, self.dir, name]
        if locked:
            step = ["bash", "-c", '. scripts/build-lock.sh; build_locked "$@"', "scripts/fixture", self.dir, *step]
        return Started(step, TESTDATA, name)

    def entered(self, name):
        return os.path.exists(os.path.join(self.dir, "entered-" + name))

    def release(self):
        open(os.path.join(self.dir, "release"), "w").close()

    def test_the_fixture_shows_two_builds_that_overlap(self):
        self.addCleanup(self.release)
        first = self.start("first", locked=False)
        self.assertTrue(wait_for(lambda: self.entered("first")), first)
        second = self.start("second", locked=False)
        self.assertEqual(second.wait(), 1, second)
        self.assertIn("another build", second.err())
        self.release()
        self.assertEqual(first.wait(), 0, first)

    def test_a_second_build_waits_for_the_first_and_says_so(self):
        self.addCleanup(self.release)
        first = self.start("first", locked=True)
        self.assertTrue(wait_for(lambda: self.entered("first")), first)
        second = self.start("second", locked=True)
        said = f"scripts/fixture: waiting for another build of {self.dir} to finish"
        self.assertTrue(wait_for(lambda: said in second.err() or second.process.poll() is not None), second)
        self.assertIn(said, second.err())
        self.assertFalse(self.entered("second"), "the second build waits outside")
        self.release()
        self.assertEqual(first.wait(), 0, first)
        self.assertEqual(second.wait(), 0, second)
        self.assertTrue(self.entered("second"), "the second build ran once the first had finished")
        self.assertEqual(second.err().count("\n"), 1, "one line")


# Stand-ins for apt-get, dpkg-query, locale and sudo: apt-get fails when
# another one runs beside it, and its update stays in until the test
# releases it; dpkg-query knows the packages that apt-get installed.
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
    "sudo": 'exec "$@"\n',
}


class Setup(unittest.TestCase):
    def test_two_set_ups_at_once_install_once_and_both_succeed(self):
        state = fresh_dir("setup")
        standins = os.path.join(state, "bin")
        os.makedirs(standins)
        for name, text in SETUP_STANDINS.items():
            write_program(os.path.join(standins, name), text)
        with open(os.path.join(state, "missing"), "w") as f:
            f.write("fonts-arphic-uming\n")
        env = dict(os.environ, PATH=standins + os.pathsep + os.environ["PATH"], SETUP_STANDIN_STATE=state)
        setup = os.path.join(ROOT, "scripts", "setup")

        release = os.path.join(state, "release")
        self.addCleanup(lambda: open(release, "w").close())
        first = Started([setup], state, "first", env)
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(state, "entered"))), first)
        second = Started([setup], state, "second", env)
        said = "setup: waiting for another scripts/setup on this machine to finish"
        self.assertTrue(wait_for(lambda: said in second.err() or second.process.poll() is not None), second)
        self.assertIn(said, second.err())
        open(release, "w").close()

        self.assertEqual(first.wait(), 0, first)
        self.assertEqual(second.wait(), 0, second)
        self.assertIn("setup: installing fonts-arphic-uming", first.out())
        self.assertNotIn("installing", second.out(), "the second found the package installed")
        calls = read_text(os.path.join(state, "calls")).splitlines()
        self.assertEqual([c.split()[-1] for c in calls], ["update", "fonts-arphic-uming"], calls)
        self.assertIn("install", calls[1].split())


class Display(unittest.TestCase):
    def test_a_display_that_does_not_answer_is_refused_before_wine_starts(self):
        work = fresh_dir("display")
        display = next(f":{n}" for n in range(77, 200)
                       if subprocess.run(["xdpyinfo", "-display", f":{n}"], capture_output=True).returncode != 0)
        env = dict(os.environ, DISPLAY=display, WINEPREFIX=os.path.join(work, "prefix"),
                   LOGCLEAN_RUN_DIR=os.path.join(work, "run"))
        env.pop("LOGCLEAN_PASSWORD", None)
        result = subprocess.run([os.path.join(ROOT, "scripts", "run")], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 2, result)
        self.assertIn(f"the display {display} (DISPLAY) does not answer", result.stderr)
        self.assertIn("env -u DISPLAY scripts/run", result.stderr, "how to run headless")
        self.assertFalse(os.path.exists(env["WINEPREFIX"]), "no Wine program started")
        self.assertFalse(os.path.exists(env["LOGCLEAN_RUN_DIR"]), "nothing was written")


if __name__ == "__main__":
    unittest.main()

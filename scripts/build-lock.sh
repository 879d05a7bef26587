# shellcheck shell=bash
# Sourced by the scripts that configure, build or test. A build directory
# takes one configure or build at a time, whichever script runs it: ninja's
# logs and CMake's files are shared by every build of the directory, and two
# at once damage them. A tree takes one scripts/test at a time: its tests
# share their files in testdata/ of each build.
#   build_locked DIR COMMAND...   runs COMMAND holding DIR's lock, waiting
#                                 for it (and saying so) when another holds it
#   build_preset PRESET [ARGS]    configures and builds PRESET (build/PRESET)
#                                 under its lock; ARGS go to the build
#   tests_locked DIR COMMAND...   runs COMMAND holding the test lock of DIR
#                                 (the tree's build/), waiting as above

# Runs COMMAND holding LOCK_FILE, waiting for it when another holds it.
_locked() {  # lock_file waiting_text command...
  local lock=$1 waiting=$2
  shift 2
  (
    if ! flock -n 9; then
      echo "scripts/${0##*/}: $waiting" >&2
      flock 9
    fi
    # Whatever the command leaves running must not hold the lock on.
    "$@" 9>&-
  ) 9>>"$lock"
}

build_locked() {
  mkdir -p "$1"
  _locked "$1/.logclean-build.lock" "waiting for another build of $1 to finish" "${@:2}"
}

tests_locked() {
  mkdir -p "$1"
  _locked "$1/.logclean-test.lock" "waiting for another scripts/test of $1 to finish" "${@:2}"
}

_build_preset() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$(nproc)" "${@:2}"
}
build_preset() {
  build_locked "build/$1" _build_preset "$@"
}

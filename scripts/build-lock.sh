# Sourced by the scripts that configure or build. A build directory takes
# one configure or build at a time, whichever script runs it: ninja's logs
# and CMake's files are shared by every build of the directory, and two at
# once damage them.
#   build_locked DIR COMMAND...   runs COMMAND holding DIR's lock, waiting
#                                 for it (and saying so) when another holds it
#   build_preset PRESET [ARGS]    configures and builds PRESET (build/PRESET)
#                                 under its lock; ARGS go to the build

build_locked() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (
    if ! flock -n 9; then
      echo "scripts/${0##*/}: waiting for another build of $dir to finish" >&2
      flock 9
    fi
    # Whatever the command leaves running must not hold the lock on.
    "$@" 9>&-
  ) 9>>"$dir/.logclean-build.lock"
}

_build_preset() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$(nproc)" "${@:2}"
}
build_preset() {
  build_locked "build/$1" _build_preset "$@"
}

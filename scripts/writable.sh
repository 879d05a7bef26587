# shellcheck shell=bash
# Sourced by the scripts that write below build/ (or in a directory named
# by a setting): a directory they cannot write is named at once, with whose
# it is, where the build, Wine or a loop would otherwise fail further on.
# A run as root (sudo scripts/run, say) leaves what it made to root.
#   writable_or_exit [--top] PATH [GIVE_BACK [NOTE]]
#       PATH and everything below it (with --top, PATH alone; while PATH does
#       not exist, the directory it would be made in) must be this user's to
#       write; else the script ends with exit code 2 and a message that names
#       the first that is not and its owner, then, where that is GIVE_BACK
#       or below it, the command that gives GIVE_BACK back to the user, and
#       NOTE.
#   wine_prefix_ours_or_exit PREFIX [NOTE]
#       the same for a Wine prefix, which must also be this user's own
#   tree_writable_or_exit ROOT
#       build/ of the tree at ROOT, and the Wine prefix the scripts use

# A path as a shell word, for a command to copy.
_quoted() {
  local q="'\\''"
  printf "'%s'" "${1//\'/$q}"
}

writable_or_exit() {
  local depth=()
  if [ "$1" = --top ]; then depth=(-maxdepth 0); shift; fi
  local path=$1 give_back=${2-} note=${3-} bad owner me
  # Root writes everything; the owner of a file root made is of no matter.
  [ "$EUID" -ne 0 ] || return 0
  if [ -e "$path" ] || [ -L "$path" ]; then
    # A directory that cannot be written, or a file of another user's that
    # cannot (a file of one's own may be read-only on purpose, as Wine's
    # note of its server's directory is).
    bad=$(find -H "$path" "${depth[@]}" ! -type l ! -writable \( -type d -o ! -user "$EUID" \) -print -quit \
      2>/dev/null)
    [ -n "$bad" ] || return 0
  else
    bad=$(dirname -- "$path")
    while [ ! -e "$bad" ] && [ ! -L "$bad" ]; do bad=$(dirname -- "$bad"); done
    if [ ! -d "$bad" ]; then
      printf "scripts/%s: %s is not a directory, so %s cannot be made\n" "${0##*/}" "$bad" "$path" >&2
      exit 2
    fi
    if [ -w "$bad" ] && [ -x "$bad" ]; then return 0; fi
  fi
  owner=$(stat -c %U -- "$bad" 2>/dev/null || echo '?')
  me=$(id -un 2>/dev/null || id -u)
  case $bad/ in
    "$give_back"/*) ;;
    *) give_back='' ;;
  esac
  {
    if [ "$owner" = "$me" ]; then
      printf "scripts/%s: you cannot write %s, though it is yours (its mode is %s)\n" \
        "${0##*/}" "$bad" "$(stat -c %A -- "$bad")"
    else
      printf "scripts/%s: %s belongs to %s, and you cannot write it" "${0##*/}" "$bad" "$owner"
      [ "$owner" != root ] || [ -z "$give_back" ] ||
        printf " (what a run as root, such as one under sudo, makes is root's)"
      printf "\n"
      [ -z "$give_back" ] || printf "Give it back to you with: sudo chown -R %s: %s\n" "$me" "$(_quoted "$give_back")"
    fi
    [ -z "$note" ] || printf '%s\n' "$note"
  } >&2
  exit 2
}

# Wine runs a prefix for its owner alone, root included ("... is not owned by
# you"): a tree whose prefix is another user's is that user's to run, and a
# run as root there would only leave files of root's in it.
wine_prefix_ours_or_exit() {
  local owner
  writable_or_exit "$1" '' "${2-}"
  if [ ! -e "$1" ] || [ -O "$1" ]; then return 0; fi
  owner=$(stat -c %U -- "$1" 2>/dev/null || echo '?')
  printf "scripts/%s: the Wine prefix %s belongs to %s, and Wine runs a prefix for its owner alone: run the scripts as %s\n" \
    "${0##*/}" "$1" "$owner" "$owner" >&2
  [ -z "${2-}" ] || printf '%s\n' "$2" >&2
  exit 2
}

tree_writable_or_exit() {
  writable_or_exit "$1/build" "$1/build"
  if [ -n "${LOGCLEAN_WINEPREFIX:-}" ]; then
    wine_prefix_ours_or_exit "$LOGCLEAN_WINEPREFIX" "LOGCLEAN_WINEPREFIX names it: name a prefix of your own."
  else
    wine_prefix_ours_or_exit "$1/build/wineprefix"
  fi
}

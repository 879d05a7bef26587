# shellcheck shell=bash
# Sourced by the scripts that write below build/ (or in a directory named
# by a setting): a directory they cannot write is named at once, with whose
# it is, where the build, Wine or a loop would otherwise fail further on.
# A run as root (sudo scripts/run, say) leaves what it made to root.
#   writable_or_exit DIR [GIVE_BACK [NOTE]]
#       DIR and everything below it (or, while DIR does not exist, the
#       directory it would be made in) must be this user's to write; else
#       the script ends with exit code 2 and a message that names the first
#       that is not and its owner, then, with GIVE_BACK, the command that
#       gives that directory back to the user, and NOTE.

writable_or_exit() {
  local dir=$1 give_back=${2-} note=${3-} bad owner me
  # Root writes everything; the owner of a file root made is of no matter.
  [ "$EUID" -ne 0 ] || return 0
  bad=$dir
  while [ ! -e "$bad" ] && [ ! -L "$bad" ]; do bad=$(dirname -- "$bad"); done
  if [ "$bad" = "$dir" ] && [ -d "$dir" ]; then
    # A directory that cannot be written, or a file of another user's that
    # cannot (a file of one's own may be read-only on purpose, as Wine's
    # lock of the prefix is).
    bad=$(find -H "$dir" ! -type l ! -writable \( -type d -o ! -user "$EUID" \) -print -quit 2>/dev/null)
    [ -n "$bad" ] || return 0
  elif [ -d "$bad" ] && [ -w "$bad" ] && [ "$bad" != "$dir" ]; then
    return 0  # made when it is needed
  fi
  owner=$(stat -c %U -- "$bad" 2>/dev/null || echo '?')
  me=$(id -un 2>/dev/null || id -u)
  {
    if [ ! -d "$bad" ]; then
      printf "scripts/%s: %s is not a directory, and a directory is needed there\n" "${0##*/}" "$bad"
    elif [ "$owner" = "$me" ]; then
      printf "scripts/%s: you cannot write %s, though it is yours (its mode is %s)\n" \
        "${0##*/}" "$bad" "$(stat -c %A -- "$bad")"
    else
      printf "scripts/%s: %s belongs to %s, and you cannot write it" "${0##*/}" "$bad" "$owner"
      [ "$owner" != root ] || [ -z "$give_back" ] || printf " (what a run as root, such as one under sudo, makes is root's)"
      printf "\n"
    fi
    [ -z "$give_back" ] || [ "$owner" = "$me" ] ||
      printf "Give it back to you with: sudo chown -R %s: '%s'\n" "$me" "$give_back"
    [ -z "$note" ] || printf '%s\n' "$note"
  } >&2
  exit 2
}

# Wine runs a prefix for its owner alone, root included ("... is not owned by
# you"): a tree whose prefix is another user's is that user's to run, and a
# run as root there would only leave files of root's in it.
#   wine_prefix_ours_or_exit PREFIX
wine_prefix_ours_or_exit() {
  local owner
  if [ ! -e "$1" ] || [ -O "$1" ]; then return 0; fi
  owner=$(stat -c %U -- "$1" 2>/dev/null || echo '?')
  printf "scripts/%s: the Wine prefix %s belongs to %s, and Wine runs a prefix for its owner alone: run the scripts as %s\n" \
    "${0##*/}" "$1" "$owner" "$owner" >&2
  exit 2
}

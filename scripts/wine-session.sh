# shellcheck shell=bash
# Sourced, after wine-env.sh, by the scripts that use a Wine prefix of this
# tree; several may use one prefix at once (a tool that scripts/run has
# open, scripts/test's tests, a benchmark). The Wine server is stopped by the
# last of these sessions to end, and only when one of them started it and no
# program still runs on it: a server that someone else started, or that a
# program started by hand still uses, is left running.
#   wine_session_begin   joins the prefix's sessions and prepares the prefix
#   wine_session_end     leaves them (the caller's exit trap)

_wine_session_scripts=$(CDPATH='' cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

_wine_session_dir() { printf '%s/.logclean-sessions' "$WINEPREFIX"; }

# The prefix's Wine server's pid, or nothing: the server works in a directory
# named for the prefix's device and inode.
_wine_server_pid() {
  local name proc comm device inode
  read -r device inode < <(stat -L -c '%d %i' "$WINEPREFIX" 2>/dev/null) || return 0
  name=$(printf 'server-%x-%x' "$device" "$inode")
  for proc in /proc/[0-9]*; do
    read -r comm 2>/dev/null <"$proc/comm" || continue
    [[ $comm == wineserver* ]] || continue
    if [[ $(readlink "$proc/cwd" 2>/dev/null) == */"$name" ]]; then
      echo "${proc#/proc/}"
      return 0
    fi
  done
}

# The command lines of the prefix's Windows programs, but for the services
# that Wine runs beside them and ends by itself after the last one.
_wine_programs() {
  # shellcheck disable=SC1003  # the backslash ends the path: no quote is escaped
  local proc exe command own='c:\windows\system32\'
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    [[ $exe == */lib/wine/wine* && $exe != */wineserver* ]] || continue
    tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    command=$(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null) || continue
    case ${command,,} in
      "$own"services.exe* | "$own"winedevice.exe* | "$own"plugplay.exe* | "$own"svchost.exe* | \
        "$own"rpcss.exe* | "$own"explorer.exe* | "$own"conhost.exe* | "$own"wineboot.exe*) ;;
      *) echo "$command" ;;
    esac
  done
}

# Holds the prefix's session lock while it runs the command given.
_wine_session_locked() {
  mkdir -p "$(_wine_session_dir)"
  (
    flock 9
    "$@"
  ) 9>"$(_wine_session_dir)/lock"
}

# Wine keeps the name of its server's directory (a temporary one of the
# user's) in the prefix, and cannot start in a directory of another user's:
# a prefix given back after a run as root (sudo chown) names root's. The
# sessions note whose name it is; one made for another user is forgotten
# while no server runs, and Wine makes a directory of its own.
_wine_server_dir_check() {
  local note
  note=$(_wine_session_dir)/server-dir-user
  if [ "$(cat "$note" 2>/dev/null)" != "$EUID" ] && [ -z "$(_wine_server_pid)" ]; then
    rm -f "$WINEPREFIX/wineserver"
  fi
  echo "$EUID" >"$note"
}

_wine_session_join() {
  local started=''
  touch "$(_wine_session_dir)/$$"
  _wine_server_dir_check
  # No server yet: the one this session starts is the sessions' own.
  wineserver -k0 >/dev/null 2>&1 || started=1
  # One preparation at a time, so that a fresh prefix is made once. The
  # server and the services it starts outlive the lock, and must not hold it.
  "$_wine_session_scripts/prepare-wine" 9>&-
  [ -z "$started" ] || _wine_server_pid >"$(_wine_session_dir)/server"
}

_wine_session_leave() {
  local dir session server
  dir=$(_wine_session_dir)
  rm -f "$dir/$$"
  for session in "$dir"/[0-9]*; do
    [ -e "$session" ] || continue
    if kill -0 "${session##*/}" 2>/dev/null; then
      return 0  # another session goes on with it
    fi
    rm -f "$session"  # one that ended without leaving
  done
  server=$(_wine_server_pid)
  [ -n "$server" ] && [ "$(cat "$dir/server" 2>/dev/null)" = "$server" ] || return 0
  [ -z "$(_wine_programs)" ] || return 0
  wineserver -k >/dev/null 2>&1 || true
  rm -f "$dir/server"
}

wine_session_begin() {
  _wine_session_locked _wine_session_join
}

wine_session_end() {
  _wine_session_locked _wine_session_leave
}

# shellcheck shell=bash
# Wine settings shared by the build, the tests and the scripts (sourced): the
# tree's own prefix, build/wineprefix, whatever the caller's shell exports
# for a Wine of its own (a WINEPREFIX of the user's programs, WINEARCH=win32,
# a WINELOADER, WINESERVER or WINEDLLPATH of another Wine): those would run
# the tree's programs in the user's prefix, change that prefix, or fail.
# Only WINEDEBUG, which says what Wine logs, stays the caller's.
# LOGCLEAN_WINEPREFIX names another prefix of the project's (the tests give
# their runs of scripts/run one of their own).
_logclean_root=$(CDPATH='' cd "$(dirname "${BASH_SOURCE[0]:-$0}")/.." && pwd)
while read -r _logclean_name; do
  [ "$_logclean_name" = WINEDEBUG ] || unset "$_logclean_name"
done < <(compgen -e -X '!WINE*')
export WINEPREFIX=${LOGCLEAN_WINEPREFIX:-$_logclean_root/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES='mscoree,mshtml='
unset _logclean_root _logclean_name

# shellcheck shell=bash
# Sourced first by every script, before any cd: what the caller's shell
# exports for its own use must not change what the scripts do.
#   CDPATH          cd would search it, and print the directory it chose
#   GLOBIGNORE      globs would leave its names out
#   BASH_ENV, ENV   every shell started below would read that file first
unset CDPATH GLOBIGNORE BASH_ENV ENV
# An exported SHELLOPTS or BASHOPTS turns its options on in every bash, and
# cannot be unset: the options that change what a command does are turned
# off again (noclobber refuses to rewrite a file, failglob ends a loop over
# no files, allexport would hand every variable to every program).
# An interactive shell's exported SHELLOPTS also holds monitor, and
# xpg_echo would read the backslashes of a Windows path.
set +o noclobber +o noglob +o allexport +o monitor
shopt -u failglob nullglob dotglob nocaseglob nocasematch xpg_echo
# What the scripts make is never for others to write, whatever umask the
# caller's shell (or a container's root) has.
umask go-w
# A prefix named from where the caller stands stays that prefix after the
# scripts' cd, and in the programs they start from elsewhere.
if [ -n "${LOGCLEAN_WINEPREFIX:-}" ] && [[ $LOGCLEAN_WINEPREFIX != /* ]]; then
  export LOGCLEAN_WINEPREFIX=$PWD/$LOGCLEAN_WINEPREFIX
fi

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
set +o noclobber +o noglob +o allexport
shopt -u failglob nullglob dotglob nocaseglob nocasematch

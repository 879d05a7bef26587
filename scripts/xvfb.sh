# shellcheck shell=bash
# Sourced: gives the caller a display, starting Xvfb when there is none.
# Sets LOGCLEAN_XVFB_PID when it started one.
LOGCLEAN_XVFB_PID=
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display itself and reports it once it accepts
  # clients: two scripts started together never take the same one.
  _logclean_xvfb_dir=$(mktemp -d)
  mkfifo "$_logclean_xvfb_dir/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$_logclean_xvfb_dir/display" </dev/null >/dev/null 2>&1 &
  LOGCLEAN_XVFB_PID=$!
  # The read ends at the number, or at end of file should Xvfb fail.
  _logclean_xvfb_display=
  read -r -t 60 _logclean_xvfb_display <"$_logclean_xvfb_dir/display" || true
  rm -rf "$_logclean_xvfb_dir"
  if [ -z "$_logclean_xvfb_display" ]; then
    kill "$LOGCLEAN_XVFB_PID" 2>/dev/null || true
    LOGCLEAN_XVFB_PID=
    echo "xvfb.sh: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$_logclean_xvfb_display"
  unset _logclean_xvfb_dir _logclean_xvfb_display
fi

#!/bin/sh
# Runs a command on a virtual display of its own and ends the display with it:
#   with-xvfb.sh [-s "Xvfb options"] command [arguments...]
# The X server picks a free display number itself (-displayfd) and says which, so runs started
# at the same moment never share a display, as `xvfb-run -a` lets them when both choose the
# number before either server holds it.
set -eu
options="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  options=$2
  shift 2
fi
dir=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
mkfifo "$dir/display"
# shellcheck disable=SC2086 # the options are words for Xvfb
Xvfb -displayfd 3 -nolisten tcp $options 3>"$dir/display" 2>"$dir/log" &
pid=$!
display=
read -r display <"$dir/display" || true
if [ -z "$display" ]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
rc=0
DISPLAY=":$display" "$@" || rc=$?
exit "$rc"

#!/bin/sh
# Runs a command in a desktop session of its own: a virtual display found free by the server
# itself, a session bus (on which the bus launcher starts the accessibility bus and its
# registry), a home, runtime and configuration directory of its own, so that a screen reader and
# its speech server started there meet nothing of another test run beside it.
set -eu
root=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-session.XXXXXX")
xvfb_pid=
# The speech server that a screen reader started outlives the bus: it ends by its pid file.
stop_speech() {
  pidfile="$root/runtime/speech-dispatcher/pid/speech-dispatcher.pid"
  [ -s "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 50 ]; do tries=$((tries + 1)); sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
  stop_speech
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT INT TERM
mkdir -p "$root/home" "$root/runtime" "$root/config" "$root/cache" "$root/data"
chmod 700 "$root/runtime"
exec 3>"$root/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -nolisten unix -auth /dev/null >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
# The server writes its display number once it accepts clients.
tries=0
while [ ! -s "$root/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "own_session: the virtual display did not start" >&2
    cat "$root/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$root/display")"
export HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" XDG_CONFIG_HOME="$root/config" \
  XDG_CACHE_HOME="$root/cache" XDG_DATA_HOME="$root/data" KELVARA_SESSION_DIR="$root"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
set +e
dbus-run-session -- "$@"
rc=$?
exit $rc

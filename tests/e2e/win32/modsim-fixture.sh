#!/bin/sh
# The module simulator on the build machine for the Windows program's end-to-end test (wine
# shares the machine's loopback).
#
#   modsim-fixture.sh start SIMULATOR DIR   starts it on a free port, logging into DIR/modsim.log,
#                                           and leaves the port in DIR/modsim.port
#   modsim-fixture.sh stop DIR              ends it
set -eu

pid_of() { cat "$1/modsim.pid" 2>/dev/null || true; }

case "${1:-}" in
start)
    sim=$2 dir=$3
    if [ ! -x "$sim" ]; then
        echo "no simulator at $sim: build it first (cmake --build --preset debug --target modsim)" >&2
        exit 1
    fi
    mkdir -p "$dir"
    rm -f "$dir/modsim.port" "$dir/modsim.pid" "$dir/modsim.log" "$dir/modsim.out" "$dir/modsim.err"
    # ctest waits for everything that holds the test's output open, so the simulator writes to
    # files of its own; the time limit ends it should the run be killed before the stop.
    timeout 1200 "$sim" --port 0 --log "$dir/modsim.log" </dev/null >"$dir/modsim.out" 2>"$dir/modsim.err" &
    echo $! >"$dir/modsim.pid"
    tries=0
    until port=$(sed -n 's/^modsim: listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$dir/modsim.out") &&
        [ -n "$port" ]; do
        if ! kill -0 "$(pid_of "$dir")" 2>/dev/null || [ $tries -ge 200 ]; then
            echo "the simulator did not announce its port:" >&2
            cat "$dir/modsim.out" "$dir/modsim.err" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
    echo "$port" >"$dir/modsim.port"
    echo "modsim listening on 127.0.0.1:$port"
    ;;
stop)
    dir=$2
    pid=$(pid_of "$dir")
    [ -n "$pid" ] || exit 0
    rm -f "$dir/modsim.pid" "$dir/modsim.port"
    kill -TERM "$pid" 2>/dev/null || exit 0
    tries=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ $tries -ge 100 ]; then
            echo "the simulator did not end on SIGTERM" >&2
            kill -KILL "$pid" 2>/dev/null || true
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
    ;;
*)
    echo "usage: $0 start SIMULATOR DIR | stop DIR" >&2
    exit 64
    ;;
esac

#!/bin/sh
# Start-up to a shown and painted window, kelvara against a bare Qt window of the same size:
# median wall time and median peak resident set of RUNS runs each, and their ratios.
#
#   bench/startup.sh [BIN_DIR [RUNS]]
#
# BIN_DIR holds startup_timer and the two probes (default build/release/bench). Runs under the
# offscreen platform, then under Xvfb as well when xvfb-run is installed (KELVARA_BENCH_XVFB=0
# skips that). Reports only: the exit code says whether the runs worked, not whether goals are met.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/release/bench}" && pwd)
runs=${2:-20}

. "$root/bench/startup-workdir.sh"
# Qt warns on every start without one; the warning is noise here, not part of the start-up.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
fi

measure() {
    "$bin/startup_timer" --runs "$runs" "$bin/startup_probe_kelvara" "$bin/startup_probe_bare"
}

echo "== start-up, offscreen"
QT_QPA_PLATFORM=offscreen measure

if [ "${KELVARA_BENCH_XVFB:-1}" != 0 ] && command -v xvfb-run >/dev/null 2>&1; then
    echo
    echo "== start-up, Xvfb"
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        "$bin/startup_timer" --runs "$runs" "$bin/startup_probe_kelvara" "$bin/startup_probe_bare"
fi

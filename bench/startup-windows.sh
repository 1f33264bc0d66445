#!/bin/sh
# Start-up to a shown and painted window under wine, kelvara.exe against a bare Win32 window of
# the same size: medians of RUNS runs each and their ratio, in a fresh wine prefix on a virtual
# display (bench/win32/StartupTimer.cpp says what is measured).
#
#   bench/startup-windows.sh [WINDOWS_BUILD_DIR [RUNS]]
#
# Reports only: the exit code says whether the runs worked, not whether the goal is met.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
runs=${2:-20}

. "$root/bench/startup-workdir.sh"

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
export build runs
echo "== start-up under wine ($(wine --version 2>/dev/null || echo wine)), Xvfb"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -eu -c '
    wineserver -p 60
    wineboot --init >/dev/null 2>&1
    # No window manager runs on the virtual display: wine draws the frames itself, as on Windows.
    wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null
    rc=0
    wine "$build/bench/win32/startup_timer.exe" --runs "$runs" \
        "$(winepath -w "$build/app/kelvara.exe")" "$(winepath -w "$build/bench/win32/startup_bare_window.exe")" ||
        rc=$?
    wineserver -k
    exit $rc
'

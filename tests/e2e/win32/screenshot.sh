#!/bin/sh
# The Windows program's main window under wine, as its screenshot: a fresh wine prefix on a
# virtual display, the module simulator of the build machine on port 2323 as in the Linux
# screenshot, the window brought into the same state (tests/e2e/win32/WindowScene.cpp) and its
# client area cut from the screen (KELVARA_SCREENSHOT_FRAME=FILE also saves the whole window).
#
#   screenshot.sh WINDOWS_BUILD_DIR SIMULATOR OUTPUT_PNG
set -eu

build=$(cd "$1" && pwd)
sim=$2
out=$(realpath -m "$3")
port=${KELVARA_SCREENSHOT_PORT:-2323}
frame=${KELVARA_SCREENSHOT_FRAME:+$(realpath -m "$KELVARA_SCREENSHOT_FRAME")}

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-screenshot-XXXXXX")
sim_pid=
cleanup() {
    [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/scene"

"$sim" --port "$port" --negotiate --log "$work/modsim.log" </dev/null >"$work/modsim.out" 2>&1 &
sim_pid=$!
tries=0
until grep -q "^modsim: listening on 127.0.0.1:$port\$" "$work/modsim.out"; do
    if ! kill -0 "$sim_pid" 2>/dev/null || [ $tries -ge 200 ]; then
        cat "$work/modsim.out" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX" "$(dirname "$out")"
export build port out work frame
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -eu -c '
    wineserver -p 60
    wineboot --init >/dev/null 2>&1
    # No window manager runs on the virtual display: wine draws the frames itself, as on Windows.
    wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null
    cd "$work/scene"
    wine "$build/tests/e2e/win32/window_scene.exe" "$port" rect done &
    scene=$!
    tries=0
    until [ -s rect ]; do
        if ! kill -0 $scene 2>/dev/null || [ $tries -ge 1200 ]; then
            echo "the window did not reach its state" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
    read -r x y w h <rect
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$out"
    if [ -n "$frame" ]; then
        sed -n 2p rect | {
            read -r x y w h
            import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$frame"
        }
    fi
    touch done
    wait $scene
    wineserver -k
'
echo "$out"

#!/usr/bin/env bash
# Retakes the README's screenshots (docs/*.png): the real program on a fresh demo back office,
# under a virtual X display, so they can be taken again whenever the windows change.
#
#   bash scripts/screenshots.sh
#
# The program and a demo of its own are laid out in /tmp/updatetax (the paths the windows
# show), which is removed afterwards; the demo and Update.ini of build/ are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${UPDATETAX_BUILD_DIR:-build}

bash scripts/setup.sh --screenshots
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target updatetax updatetax-demo >/dev/null

stage=/tmp/updatetax
marker=$stage/.updatetax-screenshots
if [ -e "$stage" ] && [ ! -e "$marker" ]; then
    echo "screenshots: $stage exists and was not made by this script; not touching it" >&2
    exit 1
fi
rm -rf "$stage"
mkdir -p "$stage"
touch "$marker"
cp "$build/updatetax" "$build/updatetax-demo" "$stage/"
"$stage/updatetax-demo" >/dev/null

xvfb=
tool=
cleanup() {
    [ -n "$tool" ] && stop_tool
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$stage"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$stage/display" 2>"$stage/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$stage/display" ] && break
    sleep 0.1
done
[ -s "$stage/display" ] || { cat "$stage/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$stage/display")"

title="Update Tax Rate and Selling Price"

start_tool() {
    "$stage/updatetax" >"$stage/tool.log" 2>&1 &
    tool=$!
    main=
    for _ in $(seq 1 100); do
        main=$(xdotool search --onlyvisible --pid "$tool" --name "$title" 2>/dev/null |
            head -n1 || true)
        [ -n "$main" ] && return 0
        sleep 0.1
    done
    cat "$stage/tool.log" >&2
    exit 1
}

# SIGTERM ends the program at once when no update is running; should it not, it is killed
# after a short wait.
stop_tool() {
    kill "$tool" 2>/dev/null || true
    for _ in $(seq 1 20); do
        kill -0 "$tool" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$tool" 2>/dev/null || true
    wait "$tool" 2>/dev/null || true
    tool=
}

# Waits for a visible window of the program with this title (other than the selection
# window), and prints it.
wait_window() {
    local name=$1
    for _ in $(seq 1 300); do
        local found
        found=$(xdotool search --onlyvisible --pid "$tool" --name "^$name\$" 2>/dev/null |
            grep -vx "$main" | tail -n1 || true)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    echo "screenshots: no window \"$name\" opened" >&2
    cat "$stage/tool.log" >&2
    exit 1
}

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Keys go to the focused window; with no window manager, focus is given by hand.
keys() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window"
    xdotool "$@"
}

# Lets the window paint before it is captured.
capture() {
    sleep 0.7
    import -window "$1" "$repo/docs/$2"
    echo "docs/$2"
}

# The screen where a window stands, with the message boxes shown over it.
capture_area() {
    sleep 0.7
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$repo/docs/$2"
    echo "docs/$2"
}

mkdir -p docs

start_tool
capture "$main" selection-window.png
click "$main" 243 168 # "Next >>" with "Varnel 7" checked
varnel7=$(wait_window "$title")
capture "$varnel7" varnel7-window.png
# One update on the demo: "Execute", Yes, any password, and the end of the run.
click "$varnel7" 501 340 # "Execute"
confirm=$(wait_window Confirm)
capture_area "$varnel7" varnel7-confirm.png
keys "$confirm" key Return # "Yes", the default button
login=$(wait_window "Database Login")
capture "$login" password-prompt.png
keys "$login" type demo
keys "$login" key Return
completed=$(wait_window Updatetax)
capture_area "$varnel7" varnel7-completed.png
keys "$completed" key Return
stop_tool

start_tool
click "$main" 66 96   # "Varnel 8"
click "$main" 243 168 # "Next >>"
capture "$(wait_window "$title")" varnel8-window.png
stop_tool

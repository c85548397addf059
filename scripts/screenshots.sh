#!/usr/bin/env bash
# Retakes the README's screenshots (docs/*.png): the real program on a fresh demo back office,
# under a virtual X display and a window manager, so they can be taken again whenever the windows change.
#
#   bash scripts/screenshots.sh
#
# The program and a demo of its own are laid out in /tmp/updatetax (the paths the windows
# show), which is removed afterwards; the demo and Update.ini of build/ are not touched. Then
# scripts/file-pictures.sh retakes the pictures of the workbook and the printed price list.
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

# A window manager, so that the windows are shown as the operator sees them: framed, with
# their title bars. It ends with the display.
openbox --sm-disable >"$stage/openbox.log" 2>&1 &
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    { cat "$stage/openbox.log" >&2; exit 1; }

title="Update Tax Rate and Selling Price"

start_tool() {
    "$stage/updatetax" >"$stage/tool.log" 2>&1 &
    tool=$!
    main=
    for _ in $(seq 1 600); do
        main=$(xdotool search --all --onlyvisible --pid "$tool" --name "$title" 2>/dev/null |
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
        found=$(xdotool search --all --onlyvisible --pid "$tool" --name "^$name\$" 2>/dev/null |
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

keys() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window"
    xdotool "$@"
}

# The window manager's frame around a window: its ancestor that is a child of the root.
frame() {
    local window=$1 parent
    for _ in $(seq 1 10); do
        parent=$(xwininfo -tree -id "$window" | grep "Parent window id:")
        if [ -z "$parent" ] || [[ $parent == *"(the root window)"* ]]; then
            break
        fi
        window=$(awk '{print $4}' <<<"$parent")
    done
    echo "$window"
}

# left top right bottom of a window's frame on the screen.
box() {
    xwininfo -id "$(frame "$1")" | awk '
        /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2}
        END {print x, y, x + w, y + h}'
}

# The screen over the frames of these windows (a message box over its window, say), after
# they have painted.
capture() {
    local name=$1
    shift
    sleep 0.7
    local left=100000 top=100000 right=0 bottom=0 l t r b
    for window in "$@"; do
        read -r l t r b < <(box "$window")
        ((l < left)) && left=$l
        ((t < top)) && top=$t
        ((r > right)) && right=$r
        ((b > bottom)) && bottom=$b
    done
    import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
        "$repo/docs/$name"
    echo "docs/$name"
}

mkdir -p docs

start_tool
capture selection-window.png "$main"
click "$main" 243 168 # "Next >>" with "Varnel 7" checked
varnel7=$(wait_window "$title")
capture varnel7-window.png "$varnel7"
# One update on the demo: "Execute", Yes, any password, the review, "Apply", the end message.
click "$varnel7" 501 340 # "Execute"
confirm=$(wait_window Confirm)
capture varnel7-confirm.png "$varnel7" "$confirm"
keys "$confirm" key Return # "Yes", the default button
login=$(wait_window "Database Login")
capture password-prompt.png "$login"
keys "$login" type demo
keys "$login" key Return
review=$(wait_window "Review the update")
capture review-window.png "$review"
eval "$(xdotool getwindowgeometry --shell "$review")"
click "$review" $((WIDTH - 137)) $((HEIGHT - 23)) # "Apply", left of "Discard" at the foot
completed=$(wait_window Updatetax)
capture varnel7-completed.png "$varnel7" "$completed"
keys "$completed" key Return
stop_tool

start_tool
click "$main" 66 96   # "Varnel 8"
click "$main" 243 168 # "Next >>"
capture varnel8-window.png "$(wait_window "$title")"
stop_tool

# The pictures of the files a run writes (the workbook and the printed price list).
bash scripts/file-pictures.sh

#!/usr/bin/env bash
# Retakes the README's pictures of the files a run writes, from the real files of a run on a
# fresh demo back office: the first page of the printed price list of Varnel 7
# (docs/price-list-page.png) and of Varnel 8 (docs/price-list-page-varnel8.png), and the first
# rows of the workbook as a spreadsheet shows them (docs/workbook-prices.png).
#
#   bash scripts/file-pictures.sh
#
# The run is the command line's, as on tax day. The list's page is rendered with pdftoppm; the
# workbook is opened in Gnumeric under a virtual X display and its window captured. Everything
# is laid out in a temporary folder, removed afterwards; the demo and Update.ini of build/ are
# not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${UPDATETAX_BUILD_DIR:-build}

bash scripts/setup.sh --screenshots
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target updatetax updatetax-demo >/dev/null

stage=$(mktemp -d)
xvfb=
sheet=
# Ends what it started (by process id); their statuses on the way out are not the script's.
cleanup() {
    local pid
    for pid in $sheet $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$stage"
}
trap cleanup EXIT

cp "$build/updatetax" "$build/updatetax-demo" "$stage/"
"$stage/updatetax-demo" >/dev/null

# One update of each generation's demo with its printed list; the demo takes any password.
# The workbook pictured is Varnel 7's.
report=
for generation in 8 7; do
    if ! report=$(echo demo | "$stage/updatetax" run --generation "$generation" \
        --settings "$stage/Update.ini" --yes --no-review --password-file - \
        --price-list "$stage/shelves$generation.pdf" 2>"$stage/run.log"); then
        cat "$stage/run.log" >&2
        exit 1
    fi
done
workbook=${report%.csv}.xlsx

mkdir -p docs
pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$stage/shelves7.pdf" "$repo/docs/price-list-page"
echo docs/price-list-page.png
pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$stage/shelves8.pdf" "$repo/docs/price-list-page-varnel8"
echo docs/price-list-page-varnel8.png

# A display as large as the picture: the spreadsheet's window fills it.
Xvfb -displayfd 3 -screen 0 960x540x24 -nolisten tcp 3>"$stage/display" 2>"$stage/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$stage/display" ] && break
    sleep 0.1
done
[ -s "$stage/display" ] || { cat "$stage/xvfb.log" >&2; exit 1; }
display=$(head -n1 "$stage/display")
export DISPLAY=":$display"

# Gnumeric's settings stay in the temporary folder, in memory.
mkdir -p "$stage/home"
HOME="$stage/home" GSETTINGS_BACKEND=memory gnumeric --no-splash "$workbook" \
    >"$stage/gnumeric.log" 2>&1 &
sheet=$!
window=
for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name "$(basename "$workbook") - Gnumeric" 2>/dev/null |
        head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { cat "$stage/gnumeric.log" >&2; exit 1; }
sleep 2 # painted
# The sheet's first rows without the menus, toolbars and formula bar above them: from the
# column letters to row 17, columns A to G.
import -window "$window" "$stage/window.png"
convert "$stage/window.png" -crop 900x363+0+168 +repage "$repo/docs/workbook-prices.png"
echo docs/workbook-prices.png

#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo back office when it is not there yet,
# and starts the tool (it needs a graphical desktop session).
#
#   bash scripts/run.sh              an existing demo is used as it is
#   bash scripts/run.sh --new-demo   replaces the demo with a fresh one first
#
# The demo lives in build/demo-shop; build/Update.ini points both windows at it, unless an
# Update.ini was already there (then it is left alone).
set -euo pipefail
cd "$(dirname "$0")/.."

demo_options=()
case "${1:-}" in
"") ;;
--new-demo) demo_options=(--force) ;;
*)
    echo "usage: $0 [--new-demo]" >&2
    exit 2
    ;;
esac

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the two programs started here; scripts/test.sh and scripts/build.sh build the tests
# and the benchmark.
cmake --build build -j"$(nproc)" --target updatetax updatetax-demo
build/updatetax-demo "${demo_options[@]}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no graphical session here (DISPLAY is not set); everything is built and the" \
        "demo is ready: start build/updatetax from a desktop session." >&2
    exit 1
fi
exec build/updatetax

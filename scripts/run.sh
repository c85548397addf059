#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo back office if it is not there yet,
# and starts the tool on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -x build/updatetax-demo ]; then
  build/updatetax-demo build
fi
exec build/updatetax

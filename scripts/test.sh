#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
# Warnings are errors here, and every source must be in the project's clang-format style.
bash scripts/build.sh -DUPDATETAX_WERROR=ON
cmake --build build --target format-check
cd build

# Everything but the server tests runs with no Firebird server on the machine: the tool
# then opens its database files with the embedded engine, as on a shop's desk.
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 -LE server || status=$?

# The same tests once more, built with the address and undefined-behaviour sanitizers.
# Leaks are reported, but for the fixed allocations the Firebird client and the libraries
# below it make once per process (scripts/leaks.supp). The leak check's tracer crashes at exit
# on some of the dynamic thread-local blocks of the Firebird engine ("Tracer caught signal
# 11"), depending on how the process's memory is laid out: it is told not to track them.
cmake -S .. -B ../build-sanitize -DCMAKE_BUILD_TYPE=Debug -DUPDATETAX_SANITIZE=ON \
    -DUPDATETAX_WERROR=ON >/dev/null
cmake --build ../build-sanitize -j"$(nproc)"
(cd ../build-sanitize && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 \
    LSAN_OPTIONS="suppressions=$(cd .. && pwd)/scripts/leaks.supp:print_suppressions=0" \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 -LE server) || status=$?

# The server tests get a private Firebird server of their own (its own configuration,
# port, security database and lock folder; the machine's server is left alone), stopped
# again however they end.
server_state=$(bash ../scripts/firebird-server.sh start)
trap 'bash ../scripts/firebird-server.sh stop "$server_state"' EXIT
UPDATETAX_SERVER="$server_state" QT_QPA_PLATFORM=offscreen \
    ctest --output-on-failure -L server || status=$?
exit $status

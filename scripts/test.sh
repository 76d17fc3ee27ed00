#!/usr/bin/env bash
# Installs what is missing, builds the engine and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite headless. CTest's summary is
# the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then ./scripts/setup.sh; else sudo ./scripts/setup.sh; fi

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_SANITIZE=ON -DENGINE_BENCH=OFF >/dev/null
cmake --build "$build" --parallel

cd "$build"
exec ctest --output-on-failure --parallel 2 --timeout 600

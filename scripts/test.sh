#!/usr/bin/env bash
# Installs what is missing, builds the engine and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite headless. Prints how long the
# set-up and the build took; CTest's summary (with the test time) is the last thing printed.
#
# The engine library is a unity build (a few sources compiled as one): the sanitizers make
# every compiler run expensive, and most of it is spent on the same system headers. A name
# defined at file scope in two library sources of one batch then clashes here although a
# normal build takes it: keep file-local helpers in anonymous namespaces with distinct names.
# The tests are compiled one by one against precompiled GoogleTest (tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

started=$(date +%s)
if [ "$(id -u)" -eq 0 ]; then ./scripts/setup.sh; else sudo ./scripts/setup.sh; fi
setUp=$(date +%s)

# -O1 with line tables only: the sanitizers' reports still name file and line, and the compiler
# takes about half the time of -O2 -g, which is most of this script's time on a fresh machine.
build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DENGINE_SANITIZE=ON -DENGINE_BENCH=OFF -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" --parallel
built=$(date +%s)
echo "test.sh: set-up $((setUp - started)) s, build $((built - setUp)) s; the tests follow"

cd "$build"
exec ctest --output-on-failure --parallel 2 --timeout 600

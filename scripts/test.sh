#!/usr/bin/env bash
# Installs what is missing, builds the engine and its tests twice: with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with ThreadSanitizer (the threaded suites only: hot reload,
# files, audio, logger). Runs every test headless in one CTest run, the ThreadSanitizer suites
# as "TSan.<suite>". Prints how long each step took; CTest's summary (with the test time) is the
# last thing printed.
#
# The engine library is a unity build (a few sources compiled as one): the sanitizers make
# every compiler run expensive, and most of it is spent on the same system headers. A name
# defined at file scope in two library sources of one batch then clashes here although a
# normal build takes it: keep file-local helpers in anonymous namespaces with distinct names.
# The tests are compiled one by one against precompiled GoogleTest (tests/CMakeLists.txt), at
# -O0: instrumented, they took most of the build at -O1, and it is the library they test.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$(date +%s)
if [ "$(id -u)" -eq 0 ]; then ./scripts/setup.sh; else sudo ./scripts/setup.sh; fi
setUp=$(date +%s)

# -O1 with line tables only: the sanitizers' reports still name file and line, and the compiler
# takes about half the time of -O2 -g, which is most of this script's time on a fresh machine.
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DENGINE_BENCH=OFF
       -DCMAKE_UNITY_BUILD=ON -DENGINE_TEST_COMPILE_OPTIONS=-O0)

tsanBuild=build-test-tsan
cmake -S . -B "$tsanBuild" "${flags[@]}" -DENGINE_TSAN=ON >/dev/null
cmake --build "$tsanBuild" --parallel --target engine_tests
tsanBuilt=$(date +%s)

build=build-test
cmake -S . -B "$build" "${flags[@]}" -DENGINE_SANITIZE=ON -DENGINE_TSAN_BUILD_DIR="$PWD/$tsanBuild" >/dev/null
cmake --build "$build" --parallel
built=$(date +%s)
echo "test.sh: set-up $((setUp - started)) s, ThreadSanitizer build $((tsanBuilt - setUp)) s," \
     "AddressSanitizer build $((built - tsanBuilt)) s; the tests follow"

cd "$build"
exec ctest --output-on-failure --parallel 2 --timeout 600

#!/usr/bin/env bash
# Rewrites the reference pictures of the golden-image tests (tests/data/golden/*.png) from what
# the current build renders. Run it only after reviewing a change of what a test draws, then
# look at the new pictures and commit them.
#
#     scripts/update-golden.sh                      every test that compares with a reference
#     scripts/update-golden.sh 'TexturedQuad*'      only tests matching a GoogleTest filter
#
# Uses the Debug build in build/ (made if missing) and runs headless like CTest does.
set -euo pipefail
cd "$(dirname "$0")/.."

filter="${1:-*}"
build=build
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENGINE_BENCH=OFF >/dev/null
fi
cmake --build "$build"

mkdir -p "$build/runtime"
cd "$build"
env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$PWD/runtime" ENGINE_UPDATE_GOLDEN=1 \
    ./tests/engine_tests --gtest_filter="$filter" --gtest_brief=1
git -C .. status --short tests/data/golden

#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs them, each for a number of seconds, starting from the seed corpus in fuzz/corpus.
# New inputs that libFuzzer finds go to build-fuzz/corpus/<target>, never into the repository;
# a crashing input is written to build-fuzz/crash-* and the run stops there.
#
#     scripts/fuzz.sh                       every target, 60 s each
#     scripts/fuzz.sh 600 settings          one target for ten minutes
#
# Targets: settings shadertoy_source shader_source_limits image_decoder ogg_vorbis track_file script_natives model_import. The test suite runs
# the same targets briefly without libFuzzer (CTest's Fuzz.* tests).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(settings shadertoy_source shader_source_limits image_decoder ogg_vorbis track_file script_natives model_import)
fi

if [ "$(id -u)" -eq 0 ]; then ./scripts/setup.sh --fuzz; else sudo ./scripts/setup.sh --fuzz; fi

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DENGINE_FUZZ=ON -DENGINE_TESTS=OFF -DENGINE_BENCH=OFF >/dev/null
cmake --build "$build" --parallel --target $(printf 'fuzz_%s ' "${targets[@]}")

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz: $target for $seconds s"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/" -print_final_stats=1 "$corpus" "fuzz/corpus/$target"
done

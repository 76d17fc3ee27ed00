#!/usr/bin/env bash
# Installs what is missing, builds the engine and plays the bundled example demo.
# Without a display it plays on a virtual X display; without a sound card the audio is silent.
# Extra arguments go to the engine (for example --tool=true).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then ./scripts/setup.sh; else sudo ./scripts/setup.sh; fi

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF >/dev/null
cmake --build "$build" --parallel

demo="$PWD/examples/demo"
engine="$PWD/$build/engine"
arguments=(--project-path="$demo/data" --show-menu=false "$@")

if [ ! -e /dev/snd ] && [ -z "${SDL_AUDIODRIVER:-}" ]; then
  export SDL_AUDIODRIVER=dummy
fi

cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display, playing on a virtual one (log: $demo/stdout.log)"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$engine" "${arguments[@]}"
fi
exec "$engine" "${arguments[@]}"

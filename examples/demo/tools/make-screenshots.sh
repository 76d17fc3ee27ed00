#!/usr/bin/env bash
# Remakes the README's screenshots of the example demo (docs/screenshots/*.png): the engine
# exports the moment and the frame a tenth of a second before it (headless; a light casts its
# shadows from the frame after it is switched on, as when playing), ffmpeg writes the moment as
# a 256-colour PNG, which keeps the files small.
# Usage: make-screenshots.sh [engine executable, default build/engine]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
engine=$(realpath "${1:-$root/build/engine}")
out="$root/docs/screenshots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
size=640x360
for shot in title:10 stage:22 tunnel:43; do
  name=${shot%%:*}
  at=${shot#*:}
  (cd "$work" && SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy "$engine" \
     --project-path="$root/examples/demo/data" --fullscreen=false --resolution=$size \
     --export="$name.rgb24,start=$(awk "BEGIN { print $at - 0.1 }"),end=$(awk "BEGIN { print $at + 0.001 }"),fps=10")
  ffmpeg -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size $size -i "$work/$name.rgb24" \
    -vf "split[a][b];[a]palettegen=max_colors=256:stats_mode=single[p];[b][p]paletteuse=dither=bayer:bayer_scale=3" \
    -update 1 "$out/$name.png"
done
ls -l "$out"

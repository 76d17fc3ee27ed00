#!/usr/bin/env bash
# Regenerates the example demo's media from nothing but sox and ffmpeg. The generated files are
# committed, so playing the demo does not need these tools; run this after changing it.
set -euo pipefail
cd "$(dirname "$0")/../data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The song: 24 seconds at 120 BPM. A bass note per beat and a pluck arpeggio per half beat over
# four chords (A minor, F, C, G), each chord lasting two bars.
notes_bass=(A1 F1 C2 G1)
arp=("A3 C4 E4 A4" "F3 A3 C4 F4" "C4 E4 G4 C5" "G3 B3 D4 G4")
parts=()
for repeat in 1 2 3; do
  for chord in 0 1 2 3; do
    for beat in $(seq 1 8); do
      out="$work/b${repeat}${chord}${beat}.wav"
      read -r -a chord_notes <<< "${arp[$chord]}"
      arpeggio_note=${chord_notes[$(( (beat - 1) % 4 ))]}
      sox -n -r 44100 -c 2 "$work/bass.wav" synth 0.25 sine "${notes_bass[$chord]}" fade 0 0.25 0.2 gain -8
      sox -n -r 44100 -c 2 "$work/lead1.wav" synth 0.25 pluck "$arpeggio_note" gain -10
      sox -m "$work/bass.wav" "$work/lead1.wav" "$out"
      parts+=("$out")
    done
  done
done
sox "${parts[@]}" "$work/song.wav"
sox "$work/song.wav" -C 3 music.ogg reverb 30 fade 0 -0 1.5

# Images: a Mandelbrot logo, a colour gradient and a test pattern, as PNG.
ffmpeg -loglevel error -y -f lavfi -i "mandelbrot=size=512x512:maxiter=200" -frames:v 1 logo.png
ffmpeg -loglevel error -y -f lavfi -i "gradients=size=960x540:c0=0x1a2a6c:c1=0xb21f1f:c2=0xfdbb2d:nb_colors=3" -frames:v 1 gradient.png
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=320x180" -frames:v 1 pattern.png
echo "assets written to $(pwd)"

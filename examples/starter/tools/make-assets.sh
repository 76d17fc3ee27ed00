#!/usr/bin/env bash
# Regenerates the starter's media with sox and ffmpeg. The files are committed, so copying and
# playing the starter needs neither; replace them with your own.
set -euo pipefail
cd "$(dirname "$0")/../data"
# Eight seconds at 120 BPM: a kick on every beat under a held A minor chord.
sox -n -r 44100 -c 2 /tmp/starter-kick.wav synth 0.5 sine 90:40 fade 0 0.5 0.4 gain -4
sox $(for i in $(seq 16); do echo /tmp/starter-kick.wav; done) /tmp/starter-kicks.wav
sox -n -r 44100 -c 2 /tmp/starter-pad.wav synth 8 sine A3 sine C4 sine E4 fade 1 8 2 gain -16
sox -m /tmp/starter-kicks.wav /tmp/starter-pad.wav -C 3 music.ogg
rm -f /tmp/starter-kick.wav /tmp/starter-kicks.wav /tmp/starter-pad.wav
# One picture: a colour test card.
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=480x270" -frames:v 1 picture.png
echo "assets written to $(pwd)"

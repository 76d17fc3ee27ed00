#!/usr/bin/env bash
# Remakes the example demo's media from nothing: the song with sox, the video clip with ffmpeg,
# pictures and models with tools/make-media.py (python3, standard library), the fonts copied
# from Debian's DejaVu package. The results are committed, so playing the demo needs none of
# these tools; run this after changing it. The sync tracks are not made here: they are edited
# with the GNU Rocket editor (tools/make-sync.py wrote their first keys).
set -euo pipefail
tools=$(cd "$(dirname "$0")" && pwd)
cd "$tools/../data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- The song: 64 seconds at 120 BPM, 32 bars of 2 s in four-bar phrases. -----------------
# A minor, F, C, G, one chord per bar. Each instrument is made as one bar per chord (or one
# drum bar), then laid out bar by bar: a bar where the instrument rests is silence.
rate=44100
snd() { sox -n -r $rate -c 1 "$@"; }
chords_bass=(A1 F1 C2 G1)
chords_pad=("A3 C4 E4" "F3 A3 C4" "G3 C4 E4" "G3 B3 D4")
chords_arp=("A4 C5 E5 A5" "F4 A4 C5 F5" "C5 E5 G5 C6" "G4 B4 D5 G5")
silence="$work/silence.wav"
snd "$silence" trim 0 2

# Drums, one bar each: four on the floor, snare on two and four, open hats off the beat.
snd "$work/kick1.wav" synth 0.5 sine 160:42 fade 0 0.5 0.42 gain -3
sox "$work/kick1.wav" "$work/kick.wav" repeat 3
snd "$work/snare1.wav" synth 0.3 whitenoise gain -9 lowpass 5000 highpass 300 fade 0 0.3 0.28 pad 0.5 0.2
sox "$work/snare1.wav" "$work/snare.wav" repeat 1
snd "$work/hat1.wav" synth 0.12 whitenoise gain -14 highpass 8000 fade 0 0.12 0.1 pad 0.25 0.13
sox "$work/hat1.wav" "$work/hat.wav" repeat 3
# A crash on the first beat of a phrase, and a noise riser filling the bar before one.
snd "$work/crash.wav" synth 2 pinknoise highpass 3000 fade 0 2 1.9 gain -12
snd "$work/riser.wav" synth 2 pinknoise highpass 1500 fade t 2 0 0 gain -18

for c in 0 1 2 3; do
  # Bass: eighth notes, root and octave, a touch of square for bite.
  snd "$work/bassnote$c.wav" synth 0.25 square "${chords_bass[$c]}" gain -12 lowpass 600 fade 0 0.25 0.12
  sox "$work/bassnote$c.wav" "$work/bass$c.wav" repeat 7
  # Pad: the chord on three detuned saws, soft attack and release.
  read -r -a notes <<< "${chords_pad[$c]}"
  voices=()
  for n in "${notes[@]}"; do
    snd "$work/pad$c$n.wav" synth 2 sawtooth "$n" gain -20 lowpass 1400 fade 0.3 2 0.6
    voices+=("$work/pad$c$n.wav")
  done
  sox -m "${voices[@]}" "$work/pad$c.wav"
  # Arpeggio: sixteenth plucks up the chord.
  read -r -a notes <<< "${chords_arp[$c]}"
  plucks=()
  for step in $(seq 0 15); do
    plucks+=("$work/pluck$c$((step % 4)).wav")
    snd "$work/pluck$c$((step % 4)).wav" synth 0.125 pluck "${notes[$((step % 4))]}" gain -14
  done
  sox "${plucks[@]}" "$work/arp$c.wav"
done

# The arrangement: which bars (1...32) each instrument plays in.
#   1-4 pads alone (the title), 5-8 kick and bass join, 9-16 everything (the 3D stage),
#   17-24 the tunnel with the arpeggio on top, 25-30 the finale, 31-32 the pad rings out.
plays() {  # plays <bar> <first-last>...
  local bar=$1; shift
  for range in "$@"; do
    if (( bar >= ${range%-*} && bar <= ${range#*-} )); then return 0; fi
  done
  return 1
}
track() {  # track <name> <per-chord file prefix or single file> <ranges>...
  local name=$1 source=$2; shift 2
  local bars=()
  for bar in $(seq 1 32); do
    if plays "$bar" "$@"; then
      if [[ -f "$work/$source.wav" ]]; then bars+=("$work/$source.wav"); else bars+=("$work/$source$(( (bar - 1) % 4 )).wav"); fi
    else
      bars+=("$silence")
    fi
  done
  sox "${bars[@]}" "$work/track-$name.wav"
}
track pad pad 1-32
track bass bass 5-16 18-30
track kick kick 5-16 18-30
track snare snare 9-16 18-30
track hat hat 9-16 19-30
track arp arp 9-16 17-30
track crash crash 5-5 9-9 17-17 25-25 31-31
track riser riser 4-4 8-8 16-16 24-24 30-30
sox -m -v 0.7 "$work/track-pad.wav" -v 0.45 "$work/track-arp.wav" "$work/wet.wav" gain -3 reverb 60 50 80
sox -m -v 0.5 "$work/wet.wav" -v 0.6 "$work/track-bass.wav" -v 0.65 "$work/track-kick.wav" -v 0.5 "$work/track-snare.wav" \
    -v 0.5 "$work/track-hat.wav" -v 0.5 "$work/track-crash.wav" -v 0.5 "$work/track-riser.wav" "$work/mix.wav"
sox "$work/mix.wav" -c 2 "$work/song.wav" trim 0 64 norm -1 fade 0 64 3
sox "$work/song.wav" -C 2 music.ogg

# ---- The video clip: Conway's life in the demo's colours, 8 s of Ogg Theora. ---------------
mkdir -p video
ffmpeg -loglevel error -y -f lavfi \
  -i "life=s=80x48:mold=20:rate=12.5:ratio=0.12:death_color=#0a0c24:life_color=#60f0ff:mold_color=#3020a0:seed=4" \
  -vf "scale=320:192:flags=neighbor" -t 8 -c:v libtheora -q:v 5 video/life.ogv

# ---- Pictures, models and fonts. ------------------------------------------------------------
python3 "$tools/make-media.py" .
mkdir -p fonts
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf fonts/
echo "assets written to $(pwd)"

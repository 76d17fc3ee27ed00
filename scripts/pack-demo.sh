#!/usr/bin/env bash
# Packs a demo's data folder into a release a party machine plays as it is:
#
#   scripts/pack-demo.sh [--build-dir=DIR] <data folder> [<output folder>]
#
# writes <output folder>/<name>/ and <output folder>/<name>.tar.gz (output folder: release/):
#   run.sh              plays it full screen after the start menu, in party mode (the
#                       settings below; arguments go to the engine)
#   engine, engine-model-import   built in Release (build-release/), stripped
#   lib/                the shared libraries they use that a desktop Debian 12 or Ubuntu
#                       22.04/24.04 may not have, found by the programs through $ORIGIN/lib
#   data/               the demo's data folder
#   settings.json       tool mode, the GLSL validator and the log file off, party mode on
#   <name>.nfo          the demo's name, length and how to run it
# --build-dir packs the engine of an existing build instead (the tests pack a Debug build).
# A data folder with a link that leaves it or leads nowhere, a FIFO or device, or no Demo.js
# is refused with the reasons.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
buildDir=""
arguments=()
for argument in "$@"; do
  case "$argument" in
    --build-dir=*) buildDir="${argument#--build-dir=}" ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "pack-demo: unknown option $argument" >&2; exit 2 ;;
    *) arguments+=("$argument") ;;
  esac
done
if [ ${#arguments[@]} -lt 1 ] || [ ${#arguments[@]} -gt 2 ]; then
  echo "usage: scripts/pack-demo.sh [--build-dir=DIR] <data folder> [<output folder>]" >&2
  exit 2
fi
data="${arguments[0]}"
output="${arguments[1]:-$repo/release}"

# --- the data folder: everything in it must be its own -------------------------------------
if [ ! -d "$data" ]; then
  echo "pack-demo: '$data' is not a folder: name the demo's data folder (the one holding Demo.js)" >&2
  exit 1
fi
data="$(cd "$data" && pwd -P)"
problems=()
if [ ! -f "$data/Demo.js" ]; then
  problems+=("no Demo.js in $data: a demo's data folder holds its Demo.js")
fi
while IFS= read -r -d '' link; do
  target="$(readlink -f -- "$link" || true)"
  if [ -z "$target" ] || [ ! -e "$target" ]; then
    problems+=("${link#"$data"/} is a broken link (to '$(readlink -- "$link")'): copy the file it meant in its place or remove it")
  elif [ "$target" != "$data" ] && [ "${target#"$data"/}" = "$target" ]; then
    problems+=("${link#"$data"/} is a link to $target, outside the data folder: copy the file into the folder instead")
  elif [ -d "$target" ] && [ "${link#"$target"/}" != "$link" ]; then
    problems+=("${link#"$data"/} is a link to a folder that holds it (a loop): remove it")
  fi
done < <(find "$data" -type l -print0)
while IFS= read -r -d '' special; do
  problems+=("${special#"$data"/} is not a regular file or folder (a FIFO, socket or device): remove it")
done < <(find "$data" ! -type f ! -type d ! -type l -print0)
if [ ${#problems[@]} -gt 0 ]; then
  echo "pack-demo: not packing $data:" >&2
  printf '  %s\n' "${problems[@]}" >&2
  exit 1
fi

# --- the demo's name and length ------------------------------------------------------------
# script.json is the demo's; without a length the song's is the demo's.
{ read -r title; read -r length; } < <(python3 - "$data" <<'EOF'
import json, sys, os
data = sys.argv[1]
title, length, song = os.path.basename(os.path.dirname(data)) or "demo", -1.0, "music.ogg"
try:
    with open(os.path.join(data, "script.json")) as f:
        script = json.load(f)
    title = str(script.get("title", title))
    length = float(script.get("length", -1.0))
    song = str(script.get("song", song))
except (OSError, ValueError, TypeError, AttributeError):
    pass
print("".join(c if c.isprintable() else " " for c in title).strip() or "demo")
print(length if length > 0 else "song:" + song)
EOF
)
if [ "${length#song:}" != "$length" ]; then
  song="$data/${length#song:}"
  length=""
  if [ -f "$song" ] && command -v soxi >/dev/null; then
    length="$(soxi -D "$song" 2>/dev/null || true)"
  fi
fi
name="$(printf '%s' "$title" | tr '[:upper:]' '[:lower:]' | tr -cs 'a-z0-9' '-' | sed 's/^-*//; s/-*$//')"
name="${name:-demo}"
lengthText="unknown (as long as it runs)"
if [ -n "$length" ]; then
  lengthText="$(python3 -c 'import sys; s=round(float(sys.argv[1])); print("%d:%02d (%s s)" % (s // 60, s % 60, sys.argv[1]))' "$length")"
fi

# --- the engine ----------------------------------------------------------------------------
if [ -z "$buildDir" ]; then
  buildDir="$repo/build-release"
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  echo "pack-demo: building the engine in Release ($buildDir)"
  cmake -S "$repo" -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build "$buildDir" --target engine engine-model-import --parallel 2
fi
for program in engine engine-model-import; do
  if [ ! -x "$buildDir/$program" ]; then
    echo "pack-demo: no $program in $buildDir: build it first" >&2
    exit 1
  fi
done

release="$output/$name"
rm -rf "$release" "$output/$name.tar.gz"
mkdir -p "$release/lib"
for program in engine engine-model-import; do
  cp "$buildDir/$program" "$release/$program"
  strip --strip-unneeded "$release/$program"
done
searchPath="$(objdump -p "$release/engine" | awk '$1 == "RPATH" || $1 == "RUNPATH" { print $1, $2 }')"
if [ "$searchPath" != 'RPATH $ORIGIN/lib' ]; then
  echo "pack-demo: $buildDir/engine does not look for its libraries in \$ORIGIN/lib: configure it with this CMakeLists.txt" >&2
  exit 1
fi

# --- the libraries -------------------------------------------------------------------------
# What every desktop has, and must come from the machine itself: the C library, the C++
# run time (the machine's is the newer, and its OpenGL driver may need that one), the OpenGL
# driver and what it loads, the X and Wayland client libraries, ALSA and PulseAudio, zlib.
# The libraries that these need are the machine's business, so the walk stops at them.
source "$repo/scripts/release-libraries.sh"
declare -A seen=()
queue=("$release/engine" "$release/engine-model-import")
shipped=0
while [ ${#queue[@]} -gt 0 ]; do
  object="${queue[0]}"
  queue=("${queue[@]:1}")
  declare -A where=()
  while read -r soname arrow path _; do
    [ "$arrow" = "=>" ] && where["$soname"]="$path"
  done < <(ldd "$object")
  for soname in $(objdump -p "$object" | awk '$1 == "NEEDED" { print $2 }'); do
    if [ -n "${seen[$soname]:-}" ] || isDesktopLibrary "$soname"; then
      continue
    fi
    seen["$soname"]=1
    path="${where[$soname]:-}"
    if [ -z "$path" ] || [ "$path" = "not" ]; then
      echo "pack-demo: $soname, needed by ${object##*/}, is not found on this machine" >&2
      exit 1
    fi
    cp -L "$path" "$release/lib/$soname"
    chmod 644 "$release/lib/$soname"
    shipped=$((shipped + 1))
    queue+=("$release/lib/$soname")
  done
  unset where
done

# --- the demo, its settings, how to start it -----------------------------------------------
cp -rL "$data" "$release/data"
rm -f "$release/data/stdout.log"
# The user's settings of the release (read from the working folder, which run.sh makes the
# release's own): those a demo's own settings.json keeps, with the party's on top.
# A section read replaces the whole section, so the demo's own keys of the two are kept.
python3 - "$data/settings.json" "$release/settings.json" <<'EOF'
import json, sys
gui, window = {}, {}
try:
    with open(sys.argv[1]) as f:
        demo = json.load(f)
    gui, window = dict(demo.get("gui", {})), dict(demo.get("window", {}))
except (OSError, ValueError, TypeError, AttributeError):
    pass
gui.update({"tool": False, "editor": False, "glslValidator": False, "logFile": "", "party": True})
window["fullscreen"] = True
with open(sys.argv[2], "w") as f:
    json.dump({"gui": gui, "window": window, "showMenu": True}, f, indent=4)
    f.write("\n")
EOF

cat >"$release/run.sh" <<EOF
#!/usr/bin/env bash
# Plays "$title" full screen after the start menu (display mode, full screen, mute;
# Enter starts, Escape quits). Arguments go to the engine, for example --fullscreen=false.
here="\${BASH_SOURCE[0]%/*}"
[ "\$here" = "\${BASH_SOURCE[0]}" ] && here=.
cd "\$here" || exit 1
exec ./engine --project-path=data "\$@"
EOF
chmod 755 "$release/run.sh"

version="$("$release/engine" --version 2>/dev/null | head -n 1 || true)"
buildType="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$buildDir/CMakeCache.txt" 2>/dev/null)"
cat >"$release/$name.nfo" <<EOF
  $title
  $(printf '%*s' "${#title}" '' | tr ' ' '=')

  Length    $lengthText
  Run       ./run.sh
            The start menu picks the display mode, full screen and mute;
            Enter starts the demo, Escape quits at any time.
  Windowed  ./run.sh --fullscreen=false --resolution=1280x720
  Needs     Linux on x86-64 (Debian 12, Ubuntu 22.04 or 24.04 desktop), OpenGL 3.3
  Engine    $version, $buildType build, $shipped libraries in lib/
EOF

tar -C "$output" --owner=0 --group=0 --sort=name -czf "$output/$name.tar.gz" "$name"
echo "pack-demo: $release ($(du -sh "$release" | cut -f1), $shipped libraries shipped)"
echo "pack-demo: $output/$name.tar.gz ($(du -h "$output/$name.tar.gz" | cut -f1))"

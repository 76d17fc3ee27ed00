#!/usr/bin/env bash
# Checks a packed release (scripts/pack-demo.sh) the strongest way this machine allows offline:
#
#   scripts/check-release.sh [--seconds=S] <release folder or .tar.gz>
#
# 1. Its files: run.sh, the programs, data/Demo.js, the nfo, and a settings.json with tool
#    mode, the GLSL validator and the log file off and party mode on.
# 2. Its libraries: with an empty environment, every library the programs and lib/ load
#    resolves, either to lib/ or to one a desktop has (scripts/release-libraries.sh).
# 3. It plays where nothing was installed: in a root of its own (chroot, in new mount and
#    process namespaces) holding only the release, bash, and what a desktop has (the C and
#    C++ libraries, Mesa's OpenGL, X and Wayland clients), run.sh plays the last S seconds
#    (default 3) headless (SDL's offscreen video, dummy audio) and must exit 0. Without the
#    rights to make such a root (not root, no user namespaces) it plays with `env -i` instead,
#    and says so.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
seconds=3
arguments=()
for argument in "$@"; do
  case "$argument" in
    --seconds=*) seconds="${argument#--seconds=}" ;;
    -*) echo "check-release: unknown option $argument" >&2; exit 2 ;;
    *) arguments+=("$argument") ;;
  esac
done
if [ ${#arguments[@]} -ne 1 ]; then
  echo "usage: scripts/check-release.sh [--seconds=S] <release folder or .tar.gz>" >&2
  exit 2
fi
source "$repo/scripts/release-libraries.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
release="${arguments[0]}"
if [ -f "$release" ]; then
  tar -C "$work" -xzf "$release"
  release="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
fi
release="$(cd "$release" && pwd -P)"
failures=0
fail() {
  echo "check-release: FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- 1. files -----------------------------------------------------------------------------
for file in run.sh engine engine-model-import; do
  [ -x "$release/$file" ] || fail "$file is missing or not executable"
done
for program in engine engine-model-import; do
  # Only lib/ beside it: an empty entry would be the working folder, an absolute one this machine.
  searchPath="$(objdump -p "$release/$program" 2>/dev/null | awk '$1 == "RPATH" || $1 == "RUNPATH" { print $1, $2 }')"
  [ "$searchPath" = 'RPATH $ORIGIN/lib' ] || fail "$program searches for libraries in '$searchPath', not in \$ORIGIN/lib alone"
done
[ -f "$release/data/Demo.js" ] || fail "data/Demo.js is missing"
ls "$release"/*.nfo >/dev/null 2>&1 || fail "no .nfo file"
python3 - "$release/settings.json" <<'EOF' || fail "settings.json does not keep tool mode, the validator and the log file off with party mode on"
import json, sys
gui = json.load(open(sys.argv[1]))["gui"]
sys.exit(0 if (gui.get("tool") is False and gui.get("glslValidator") is False and gui.get("logFile") == ""
               and gui.get("party") is True) else 1)
EOF

# --- 2. libraries -------------------------------------------------------------------------
# ldd on the programs lists every library of the process as the programs' search path finds
# them (a library's own needs included); a shipped library has no search path of its own.
failuresBefore=$failures
ours=("$release/engine" "$release/engine-model-import" "$release"/lib/*.so*)
shipped=$(find "$release/lib" -maxdepth 1 -name '*.so*' | wc -l)
neededByOurs="$(for object in "${ours[@]}"; do objdump -p "$object" | awk '$1 == "NEEDED" { print $2 }'; done | sort -u)"
for program in "$release/engine" "$release/engine-model-import"; do
  while read -r soname arrow path _; do
    [ "$arrow" = "=>" ] || continue
    if [ "$path" = "not" ]; then
      fail "${program##*/} needs $soname, which is neither shipped nor on this machine"
    elif [ "${path#"$release"/lib/}" = "$path" ] && ! isDesktopLibrary "$soname" && grep -qxF "$soname" <<<"$neededByOurs"; then
      # Found on this machine only: a desktop may lack it. What a desktop library needs in
      # turn is the machine's own business.
      fail "${program##*/} needs $soname from $path: it is neither shipped in lib/ nor on every desktop"
    fi
  done < <(env -i LD_LIBRARY_PATH= /usr/bin/ldd "$program")
done
if [ "$failures" -eq "$failuresBefore" ]; then
  echo "check-release: $shipped libraries shipped; every library resolves to lib/ or to a desktop's own"
fi
newestGlibc="$(objdump -T "$release/engine" "$release/engine-model-import" "$release"/lib/*.so* 2>/dev/null |
  grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n 1)"
echo "check-release: the newest C library symbol used is $newestGlibc (Debian 12 has 2.36, Ubuntu 22.04 2.35)"

# --- 3. a play where nothing was installed ------------------------------------------------
length="$(sed -n 's/^ *Length *[0-9]*:[0-9]* (\([0-9.]*\) s).*/\1/p' "$release"/*.nfo | head -n 1)"
start="$(python3 -c 'import sys; print(max(0.0, float(sys.argv[1] or 0) - float(sys.argv[2])))' "${length:-0}" "$seconds")"
play=(./run.sh --log-level=1 --show-menu=false --fullscreen=false --resolution=320x180 --start-position="$start")
environment=(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=/tmp/runtime HOME=/tmp PATH=/usr/bin:/bin)
# A release packed from a sanitizer build (the test suite's) keeps the suite's sanitizer options.
for variable in ASAN_OPTIONS UBSAN_OPTIONS; do
  [ -z "${!variable:-}" ] || environment+=("$variable=${!variable}")
done

# Puts a file of this machine into the root: a hard link where it can (Mesa's driver and LLVM
# are large), else a copy.
addFile() {
  [ -e "$root$1" ] && return 0
  mkdir -p "$root$(dirname "$1")"
  ln "$(readlink -f "$1")" "$root$1" 2>/dev/null || cp -L "$1" "$root$1"
}

# A file and every library it loads (as this machine resolves them).
addWithLibraries() {
  local file library
  for file in "$@"; do
    [ -e "$file" ] || continue
    addFile "$file"
    for library in $(ldd "$file" 2>/dev/null | grep -o '/[^ ]*' || true); do
      addFile "$library"
    done
  done
}

# The namespaces the play runs in, when this machine lets us make them.
namespaces=(--mount --pid --fork)
[ "$(id -u)" -eq 0 ] || namespaces=(--user --map-root-user "${namespaces[@]}")
canMakeRoot() {
  unshare "${namespaces[@]}" true 2>/dev/null
}

result=0
if canMakeRoot; then
  root="$work/root"
  mkdir -p "$root/tmp/runtime" "$root/proc" "$root/dev" "$root/release" "$root/usr/bin" "$root/usr/lib" "$root/usr/lib64"
  # Merged /usr, as Debian 12 and Ubuntu have it.
  ln -s usr/bin "$root/bin"
  ln -s usr/lib "$root/lib"
  ln -s usr/lib64 "$root/lib64"
  chmod 700 "$root/tmp/runtime"
  cp -a "$release/." "$root/release/"
  libdir=/usr/lib/x86_64-linux-gnu
  # What a desktop has: bash for run.sh, the loader, and the libraries of the desktop set that
  # the release loads, with Mesa's EGL and its software driver behind them.
  addWithLibraries /bin/bash /usr/bin/env /lib64/ld-linux-x86-64.so.2
  env -i LD_LIBRARY_PATH= /usr/bin/ldd "$release/engine" "$release/engine-model-import" "$release"/lib/*.so* |
    awk '$2 == "=>" { print $1, $3 }' | sort -u | while read -r soname path; do
      if isDesktopLibrary "$soname" && [ -e "$path" ]; then addWithLibraries "$path"; fi
    done
  # SDL opens the OpenGL libraries itself (dlopen), so no ldd lists them.
  addWithLibraries "$libdir"/libEGL.so.1 "$libdir"/libGL.so.1 "$libdir"/libGLX_mesa.so.0 "$libdir"/libEGL_mesa.so.0 \
    "$libdir"/dri/swrast_dri.so "$libdir"/dri/kms_swrast_dri.so
  mkdir -p "$root/usr/share/glvnd"
  cp -a /usr/share/glvnd/egl_vendor.d "$root/usr/share/glvnd/"
  [ -e /dev/null ] && cp -a /dev/null "$root/dev/null" 2>/dev/null || true
  for must in "$root$libdir/libSDL2-2.0.so.0" "$root$libdir/libassimp.so.5"; do
    [ ! -e "$must" ] || fail "the minimal root has ${must##*/}: it must come from the release"
  done
  echo "check-release: playing in a root of $(find "$root" -type f | wc -l) files ($(du -sh "$root" | cut -f1)), nothing installed"
  namespaces+=(--mount-proc="$root/proc")
  set +e
  timeout $((seconds + 120)) unshare "${namespaces[@]}" chroot "$root" /usr/bin/env -i "${environment[@]}" \
    /bin/bash -c 'cd /release && exec "$@"' play "${play[@]}" >"$work/play.log" 2>&1
  result=$?
  set -e
else
  echo "check-release: cannot make a root of its own here (not root, no user namespaces): playing with env -i"
  mkdir -p "$work/runtime"
  chmod 700 "$work/runtime"
  set +e
  (cd "$release" && timeout $((seconds + 120)) env -i "${environment[@]/XDG_RUNTIME_DIR=\/tmp\/runtime/XDG_RUNTIME_DIR=$work/runtime}" \
    LD_LIBRARY_PATH= "${play[@]}") >"$work/play.log" 2>&1
  result=$?
  set -e
fi
if [ "$result" -ne 0 ]; then
  fail "playing the release ended with $result:"
  tail -n 30 "$work/play.log" >&2
elif ! grep -q "Demo finished" "$work/play.log"; then
  fail "the release exited 0 without finishing its demo:"
  tail -n 30 "$work/play.log" >&2
elif grep -E "^\[[^]]*\] [A-Z]+ [0-9a-f]+ [^ ]+ (ERROR|FATAL):" "$work/play.log" >&2; then
  fail "the release logged errors while it played"
else
  echo "check-release: played the last $seconds s of the demo headless, exit 0"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-release: $failures failed" >&2
  exit 1
fi
echo "check-release: $release passes"

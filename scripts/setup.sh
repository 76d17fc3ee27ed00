#!/usr/bin/env bash
# Installs every Debian package the build, the tests and a headless run need.
# Idempotent: packages already present are skipped. Run as root on Debian 12.
# With --fuzz it also installs clang and its libFuzzer, which only scripts/fuzz.sh needs.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libogg-dev libvorbis-dev libtheora-dev libassimp-dev duktape-dev
  libimgui-dev libtinyxml2-dev nlohmann-json3-dev libglm-dev libstb-dev libgtest-dev
  # external programs the engine runs
  glslang-tools ffmpeg
  # headless run and test media
  xvfb xauth libgl1-mesa-dri libegl1 libegl-mesa0 libgbm1 sox libsox-fmt-base fonts-dejavu-core
  # packing a release (scripts/pack-demo.sh reads and writes the settings with python3)
  python3
)

if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run as root to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian 12 packages Harmovik is built, run and tested with,
# leaving out those already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config qt6-base-dev libpulse-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  pulseaudio pulseaudio-utils
  xvfb xauth xdotool x11-apps x11-utils imagemagick
  locales fonts-liberation2
  desktop-file-utils appstream dpkg-dev file valgrind librsvg2-bin libx11-dev
  # fonts the window falls back to
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale for the number tests.
if ! locale -a 2>/dev/null | grep -qi '^da_DK\.utf-\?8$'; then
  as_root localedef -i da_DK -f UTF-8 da_DK.UTF-8
fi

#!/usr/bin/env bash
# Installs the Debian 12 packages Harmovik needs, leaving out those already
# there.
#
# Usage: scripts/install-deps.sh run    building and running the program
#        scripts/install-deps.sh test   that, and everything the tests, the
#                                       checks and the benchmarks use
#                                       (the default)
#
# `run` leaves out the PulseAudio server: on a desktop that runs PipeWire, the
# pulseaudio package would start a second sound server for every user. The
# program needs only the client library, which libpulse-dev brings; the tests
# start a private server of their own and so need the server package.
set -euo pipefail

purpose=${1:-test}

run_packages=(
  build-essential cmake pkg-config qt6-base-dev libpulse-dev
  # the temperament wheel as SVG
  qt6-svg-dev
  # the window's font
  fonts-liberation2
  # Qt's own dialogs and menus in Danish
  qt6-translations-l10n
  # the transforms of the tuner's measurement
  libfftw3-dev
)
test_packages=(
  # unit tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # a private sound server with a null sink, and reading back what it played
  pulseaudio pulseaudio-utils sox
  # the real window under a virtual X server, and screenshots of it
  xvfb xauth xdotool x11-apps x11-utils imagemagick libx11-dev fonts-dejavu-core
  # a comma-decimal locale for the number tests
  locales
  # the install tree and the Debian package
  desktop-file-utils appstream dpkg-dev file lintian man-db groff-base
  # the icons' check renders them again
  librsvg2-bin
  # a real receiver of the MIDI files and their tuning: a synthesizer and a
  # General MIDI sound font
  fluidsynth timgm6mb-soundfont
  # a real screen reader on a private desktop: Orca speaking through
  # speech-dispatcher, the accessibility bus, a window manager for the keys
  orca speech-dispatcher espeak-ng at-spi2-core python3-pyatspi openbox dbus-x11
  # formatting, memory checks, the Windows cross build
  clang-format valgrind g++-mingw-w64-x86-64
)

case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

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
if [ "$purpose" = test ] && ! locale -a 2>/dev/null | grep -qi '^da_DK\.utf-\?8$'; then
  as_root localedef -i da_DK -f UTF-8 da_DK.UTF-8
fi

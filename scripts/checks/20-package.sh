#!/usr/bin/env bash
# Builds Harmovik for installation, checks what `cmake --install` puts in
# place, then builds the Debian package with CPack and checks its contents and
# its library dependencies.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${HARMOVIK_PACKAGE_BUILD:-build/package}
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DHARMOVIK_TESTS=OFF -DHARMOVIK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

fail() { echo "package check: $*" >&2; exit 1; }

expected=(
  usr/bin/harmovik
  usr/share/applications/harmovik.desktop
  usr/share/metainfo/io.github.harmovik.Harmovik.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/harmovik.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/harmovik.png")
done

# The installed tree.
stage="$build/stage"
rm -rf "$stage"
DESTDIR="$PWD/$stage" cmake --install "$build" --prefix /usr >/dev/null
for f in "${expected[@]}"; do
  [ -f "$stage/$f" ] || fail "cmake --install did not put $f in place"
done
[ -x "$stage/usr/bin/harmovik" ] || fail "usr/bin/harmovik is not executable"
for size in 16 22 24 32 48 64 128 256; do
  png="$stage/usr/share/icons/hicolor/${size}x${size}/apps/harmovik.png"
  file -b "$png" | grep -q "PNG image data, $size x $size" ||
    fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
done
desktop="$stage/usr/share/applications/harmovik.desktop"
desktop-file-validate "$desktop" | { grep -E '(error|warning):' && exit 1 || true; } ||
  fail "desktop-file-validate found errors or warnings"
exec_cmd=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$stage/usr/bin/$exec_cmd" ] || fail "the desktop entry's Exec=$exec_cmd is not the installed program"
appstreamcli validate --no-net "$stage/usr/share/metainfo/io.github.harmovik.Harmovik.metainfo.xml" >/dev/null ||
  fail "appstreamcli rejects the installed metainfo"

# The Debian package.
rm -f "$build"/harmovik_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/harmovik_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb; built: $(ls "$build"/*.deb 2>/dev/null)"
[ "$(dpkg-deb -f "$deb" Package)" = harmovik ] || fail "package name is not harmovik"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in "${expected[@]}"; do
  grep -qx "./$f" <<<"$contents" || fail "$deb does not hold $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libpulse0 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (dpkg-shlibdeps): $depends"
done
echo "package: $deb"
echo "  Depends: $depends"

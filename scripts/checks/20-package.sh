#!/usr/bin/env bash
# Builds Harmovik for installation, checks what `cmake --install` puts in
# place, then builds the Debian package with CPack and checks its contents,
# its library dependencies and what lintian says of it: any error or warning
# fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${HARMOVIK_PACKAGE_BUILD:-build/package}
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4

# Built with Debian's hardening flags, as a package built by the archive is,
# and with immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DHARMOVIK_TESTS=OFF -DHARMOVIK_BENCHMARKS=OFF -DHARMOVIK_PACKAGING=ON \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

fail() { echo "package check: $*" >&2; exit 1; }

expected=(
  usr/bin/harmovik
  "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/harmovik/harmovik_pulse.so"
  "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/harmovik/harmovik_svg.so"
  usr/share/applications/harmovik.desktop
  usr/share/metainfo/io.github.harmovik.Harmovik.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/harmovik.svg
  usr/share/mime/packages/harmovik.xml
  usr/share/man/man1/harmovik.1.gz
  usr/share/doc/harmovik/copyright
  usr/share/doc/harmovik/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/harmovik.png")
done

# The installed tree.
stage=$(realpath -m "$build/stage")
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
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
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
exec_cmd=${exec_line%% *}
[ -x "$stage/usr/bin/$exec_cmd" ] || fail "the desktop entry's Exec=$exec_line is not the installed program"
# The entry opens the Scala files whose types the installed MIME package
# declares; update-mime-database reads that package as the desktop would.
mime="$stage/usr/share/mime"
XDG_DATA_DIRS="$stage/usr/share" update-mime-database "$mime" 2>&1 | { grep . && exit 1 || true; } ||
  fail "update-mime-database complains about usr/share/mime/packages/harmovik.xml"
for type in $(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' '); do
  [ -f "$mime/$type.xml" ] || fail "the desktop entry opens $type, which no installed MIME package declares"
done
for glob in 'text/x-scala-scale:*.scl' 'text/x-scala-keymap:*.kbm'; do
  grep -qxF "$glob" "$mime/globs" || fail "no MIME glob $glob"
done
# The manual page renders without a warning and has a whatis entry.
man_page="$stage/usr/share/man/man1/harmovik.1.gz"
groff_log=$(zcat "$man_page" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$groff_log" ] || fail "groff warns about the manual page: $groff_log"
lexgrog "$man_page" >/dev/null || fail "the manual page has no usable NAME section"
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
for lib in libqt6widgets6 libpulse0 libstdc++6 libfftw3-double3; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (dpkg-shlibdeps): $depends"
done
changelog_version=$(zcat "$stage/usr/share/doc/harmovik/changelog.gz" |
                    sed -n '1s/^harmovik (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is ${changelog_version:-missing}, the package is $version"

# lintian: an error (E:) or a warning (W:) fails, and so does lintian failing
# to run; information (I:) does not.
lintian_log=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) ||
  fail "lintian:"$'\n'"$lintian_log"

echo "package: $deb"
echo "  Depends: $depends"
echo "  lintian: no errors or warnings"

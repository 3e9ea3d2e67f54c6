#!/usr/bin/env bash
# Renders the PNG sizes of Harmovik's two icons from their SVG drawings into
# src/gui/icons/, where they are committed: the window compiles the small
# sizes into its resources and packaging installs the application icon's
# sizes into the hicolor theme, so neither a plain build nor a package build
# needs an SVG renderer. Run it after changing an SVG and commit the result.
#
# Usage: scripts/render-icons.sh            render into src/gui/icons/
#        scripts/render-icons.sh --check    render into a scratch folder and
#                                           fail if any committed PNG differs
# Needs rsvg-convert (Debian package librsvg2-bin); --check also needs
# ImageMagick's compare.
set -euo pipefail
cd "$(dirname "$0")/.."

icons=src/gui/icons
# The window's own icon: the in-window sizes only.
window_sizes=(16 24 32 48 64)
# The application icon: the in-window sizes and the hicolor theme's sizes.
app_sizes=(16 22 24 32 48 64 128 256)

command -v rsvg-convert >/dev/null ||
  { echo "render-icons: rsvg-convert is missing (Debian package librsvg2-bin)" >&2; exit 1; }

mode=render
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

out=$icons
if [ "$mode" = check ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi

render() { # svg size png
  rsvg-convert --width="$2" --height="$2" --keep-aspect-ratio --format=png \
               --output="$3" "$1"
}

pngs=()
for size in "${app_sizes[@]}"; do
  render "$icons/harmovik.svg" "$size" "$out/harmovik-$size.png"
  pngs+=("harmovik-$size.png")
done
for size in "${window_sizes[@]}"; do
  render "$icons/harmovik-window.svg" "$size" "$out/harmovik-window-$size.png"
  pngs+=("harmovik-window-$size.png")
done

if [ "$mode" = render ]; then
  echo "Rendered ${#pngs[@]} PNGs into $icons/"
  exit 0
fi

# Compared by pixels, not bytes, so that another build of the same renderer
# that encodes the PNG differently still passes; a changed drawing does not.
status=0
for png in "${pngs[@]}"; do
  if [ ! -f "$icons/$png" ]; then
    echo "render-icons: $icons/$png is missing; run scripts/render-icons.sh" >&2
    status=1
    continue
  fi
  differing=$(compare -metric AE -fuzz 1% "$icons/$png" "$out/$png" null: 2>&1 || true)
  if [ "$differing" != 0 ]; then
    echo "render-icons: $icons/$png differs from its SVG in $differing pixels;" \
         "run scripts/render-icons.sh" >&2
    status=1
  fi
done
# A PNG in the folder that the script does not make is a stale leftover.
for png in "$icons"/*.png; do
  name=$(basename "$png")
  [[ " ${pngs[*]} " == *" $name "* ]] ||
    { echo "render-icons: $png is not rendered by this script" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "icons: ${#pngs[@]} committed PNGs match their SVGs"
exit "$status"

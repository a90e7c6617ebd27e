#!/usr/bin/env bash
# Remakes the pictures of the README from Kestrin's own plots, rendered with
# gerbv: the example library, and a footprint whose texts show every printable
# character of the shipped font (all but the double quote, which a quoted text
# of the library format cannot hold).
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/kestrin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/parts.fpl docs/font-sample.fpl "$work/"
(cd "$work" && printf 'plot\nquit\n' | GorvexFont="$OLDPWD/data" "$OLDPWD/$binary" parts >/dev/null &&
  printf 'plot\nquit\n' | GorvexFont="$OLDPWD/data" "$OLDPWD/$binary" font-sample >/dev/null)
gerbv -x png --dpi=400 -b '#10243a' -f '#c8a040' "$work/parts_Top.gbr" -f '#f0f0f0' \
  "$work/parts_Silk.gbr" -f '#10243a' "$work/parts_Holes.gbr" -o docs/plot-example.png
gerbv -x png --dpi=300 -b '#ffffff' -f '#000000' "$work/font-sample_Silk.gbr" -o docs/font-sample.png
# The View of the example library, as headless Chromium shows it.
/usr/bin/python3 tests/view/view_pictures.py --browser --screenshot docs/view-example.png \
  --binary "$(realpath "$binary")" --font-dir "$PWD/data" examples/parts.fpl >/dev/null
# View's page of the example library, as it opens and zoomed to a pin.
(cd "$work" && printf 'view\nquit\n' | GorvexFont="$OLDPWD/data" "$OLDPWD/$binary" parts >/dev/null)
node tools/view_screenshots.mjs "$work/parts.html" docs/

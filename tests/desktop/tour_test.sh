#!/usr/bin/env bash
# The screenshot tour saves the key moments of a first play as PNG files, on a notched phone
# and in landscape too; it fails when a label leaves the screen or is too small to read.
set -uo pipefail
floe=$1
tmp=$(mktemp -d)
if ! "$floe" --tour "$tmp/tour" --seed 1 --minutes 8 > "$tmp/out.log" 2>&1; then
  if grep -q -i 'egl\|no offscreen\|display' "$tmp/out.log" && ! ls "$tmp/tour"/*.png >/dev/null 2>&1; then
    echo "no GL context here: skipped"; cat "$tmp/out.log" | tail -5; exit 77
  fi
  echo "tour failed:"; tail -20 "$tmp/out.log"; exit 1
fi
count=$(ls "$tmp/tour"/*.png 2>/dev/null | wc -l)
echo "$count screenshots:"; ls "$tmp/tour"
for shot in splash base paying-a-site building-finished phone-notch landscape carving upgrade-panel \
    ship-leaving level-complete tutorial-complete next-goal-hint; do
  if ! ls "$tmp/tour"/*-"$shot".png >/dev/null 2>&1; then echo "missing the $shot screenshot"; exit 1; fi
done
for f in "$tmp/tour"/*.png; do
  c=$(convert "$f" -colors 256 -format '%k' info:)
  if [ "$c" -lt 20 ]; then echo "$f looks empty ($c colours)"; exit 1; fi
done
echo ok

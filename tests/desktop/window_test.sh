#!/usr/bin/env bash
# The desktop program opens its window, shows the splash and then the base; a screenshot of the
# display must show a drawn scene (many colours), not an empty window.
set -uo pipefail
floe=$1
if [ -z "${DISPLAY:-}" ]; then echo "no display: skipped"; exit 77; fi
tmp=$(mktemp -d)
"$floe" --save "$tmp/store.db" > "$tmp/out.log" 2>&1 &
pid=$!
sleep 6
if ! kill -0 $pid 2>/dev/null; then
  echo "floe exited early:"; cat "$tmp/out.log"; exit 1
fi
import -window root "$tmp/screen.png"
kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null
colours=$(convert "$tmp/screen.png" -colors 256 -format '%k' info:)
echo "distinct colours on screen: $colours"
if [ "$colours" -lt 20 ]; then echo "the window shows no scene"; exit 1; fi
cp "$tmp/screen.png" "${FLOE_TEST_OUT:-$tmp}/desktop_window.png" 2>/dev/null || true
echo "ok"

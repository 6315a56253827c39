#!/usr/bin/env bash
# The desktop program opens its window on a 1280x800 screen (a laptop's): in portrait, no taller
# than 90 % of the screen, centred, showing the splash and then the base; a screenshot of the
# display must show a drawn scene (many colours), not an empty window.
set -uo pipefail
floe=$1
for tool in xvfb-run xwininfo import; do
  if ! command -v "$tool" >/dev/null; then echo "no $tool: skipped"; exit 77; fi
done
tmp=$(mktemp -d)
# Its own display of the laptop's size, whatever display the caller has.
xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  "$1" --save "$2/store.db" > "$2/out.log" 2>&1 &
  pid=$!
  sleep 6
  if ! kill -0 $pid 2>/dev/null; then echo exited > "$2/early"; exit 0; fi
  xwininfo -name Floe > "$2/window.txt" 2>&1
  import -window root "$2/screen.png"
  kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null
' _ "$floe" "$tmp"
if [ -f "$tmp/early" ]; then echo "floe exited early:"; cat "$tmp/out.log"; exit 1; fi
if grep -qi 'could not start GLFW\|no display' "$tmp/out.log"; then
  echo "no display or GL here: skipped"; tail -3 "$tmp/out.log"; exit 77
fi
field() { sed -n "s/^ *$1: *//p" "$tmp/window.txt" | head -1; }
x=$(field 'Absolute upper-left X'); y=$(field 'Absolute upper-left Y')
w=$(field 'Width'); h=$(field 'Height')
if [ -z "$w" ] || [ -z "$h" ]; then echo "no window named Floe:"; cat "$tmp/window.txt"; exit 1; fi
echo "window ${w}x${h} at ${x},${y} on a 1280x800 screen"
status=0
if [ "$h" -gt 720 ]; then echo "taller than 90 % of the screen's 800 px"; status=1; fi
if [ "$w" -ge "$h" ]; then echo "not portrait"; status=1; fi
dx=$(( x + w / 2 - 640 )); dy=$(( y + h / 2 - 400 ))
if [ "${dx#-}" -gt 2 ] || [ "${dy#-}" -gt 2 ]; then echo "not centred (off by $dx, $dy)"; status=1; fi
colours=$(convert "$tmp/screen.png" -crop "${w}x${h}+${x}+${y}" -colors 256 -format '%k' info:)
echo "distinct colours in the window: $colours"
if [ "$colours" -lt 20 ]; then echo "the window shows no scene"; status=1; fi
cp "$tmp/screen.png" "${FLOE_TEST_OUT:-$tmp}/desktop_window.png" 2>/dev/null || true
[ $status -eq 0 ] && echo "ok"
exit $status

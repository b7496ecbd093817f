#!/usr/bin/env bash
# Takes the README's screenshots (in docs/) from the real program under Xvfb:
# docs/dialog.png (a profile given on the command line) and docs/curves.png
# (the Curves button pressed from the keyboard). Usage: scripts/screenshots.sh [PROFILE] [DPI]
set -euo pipefail
cd "$(dirname "$0")/.."
profile=${1:-res/samples/Bluish.icc}
dpi=${2:-96}
out=${SHOTS_DIR:-docs}
for tool in Xvfb import xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x build/rampolo ] || { echo "build first (./run.sh or ./test.sh)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# A free display number, chosen by the server itself.
exec 3>"$work/display"
Xvfb -noreset -displayfd 3 -screen 0 1600x1200x24 -dpi "$dpi" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_FONT_DPI="$dpi"

build/rampolo "$profile" >"$work/rampolo.log" 2>&1 &
pids+=($!)
dialog=$(xdotool search --sync --onlyvisible --name "Extract and display" | head -1)
sleep 0.5
import -window "$dialog" "$out/dialog.png"
# Select Profile has the focus; Curves is three tab stops on.
xdotool windowfocus --sync "$dialog" key Tab Tab Tab space
curves=$(xdotool search --sync --onlyvisible --name "Rampolo - Curves" | head -1)
sleep 0.5
import -window "$curves" "$out/curves.png"
echo "wrote $out/dialog.png and $out/curves.png (display $DISPLAY, $dpi dpi)"

#!/usr/bin/env bash
# The curves window comparing two calibrations, from the real program on a
# real X server (Xorg with the dummy driver): the sample profile on show,
# DUMMY0 holding Argyll-made warmer curves, chosen in the Video Card window
# so that the curves window draws them dashed. Writes docs/comparison.png
# (the curves) and docs/difference.png (the Difference tab).
# Usage: scripts/screenshot_comparison.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=${SHOTS_DIR:-docs}
[ -x build/rampolo ] || { echo "build first (./test.sh)" >&2; exit 1; }
source scripts/dummy_xorg_session.sh
synthcal -t d -p 1.15,1.0,0.85 "$work/warm" >/dev/null
build/rampolo-cli reset >/dev/null
dispwin -d 1 "$work/warm.cal" >/dev/null 2>&1

build/rampolo "$PWD/res/samples/Bluish.icc" >"$work/rampolo.log" 2>&1 &
app=$!
dialog=$(xdotool search --sync --onlyvisible --name "Extract and display" | head -1)
open_curves_and_video_card 0 620
# Click DUMMY1, then DUMMY0 again, so the curves window hears of the choice.
xdotool mousemove --window "$window" 40 51 click 1
sleep 0.2
xdotool mousemove --window "$window" 40 37 click 1
sleep 0.5
import -window "$curves" "$out/comparison.png"
xdotool windowfocus --sync "$curves" key ctrl+Tab ctrl+Tab
sleep 0.3
import -window "$curves" "$out/difference.png"
echo "wrote $out/comparison.png and $out/difference.png"

#!/usr/bin/env bash
# The Video Card window's screenshot from the real program on a real X server
# (Xorg with the dummy driver, as the tests start it): DUMMY0 holds the
# sample profile's calibration, which is also assigned to it, DUMMY1 the
# linear ramp. Writes docs/video_card.png. Usage: scripts/screenshot_video_card.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=${SHOTS_DIR:-docs}
[ -x build/rampolo ] && [ -x build/set_root_profile ] || { echo "build first (./test.sh)" >&2; exit 1; }
source scripts/dummy_xorg_session.sh
sample=$PWD/res/samples/Bluish.icc
build/rampolo-cli reset >/dev/null
build/rampolo-cli apply "$sample" --output DUMMY0 >/dev/null
build/set_root_profile 0 "$sample"

build/rampolo "$sample" >"$work/rampolo.log" 2>&1 &
app=$!
dialog=$(xdotool search --sync --onlyvisible --name "Extract and display" | head -1)
xdotool windowfocus --sync "$dialog" key Tab Tab Tab Tab space
window=$(xdotool search --sync --onlyvisible --name "Rampolo - Video Card" | head -1)
sleep 0.5
import -window "$window" "$out/video_card.png"
echo "wrote $out/video_card.png"

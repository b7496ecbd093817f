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

start_program "$sample"
photograph_video_card "$out/video_card.png"

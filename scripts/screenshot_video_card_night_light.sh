#!/usr/bin/env bash
# The Video Card window with Rampolo's night light at 3400 K, from the real
# program on a real X server (Xorg with the dummy driver): DUMMY0 holds the
# sample profile's calibration, assigned to it, and a keeper applies the
# night light set by rampolo-cli night; the picture is taken once its fade
# of a minute is over. Writes docs/video_card_night_light.png.
# Usage: scripts/screenshot_video_card_night_light.sh (RAMPOLO_BUILD: the
# build folder, build by default)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${SHOTS_DIR:-docs}
bin=${RAMPOLO_BUILD:-build}
[ -x "$bin/rampolo" ] && [ -x "$bin/rampolo-cli" ] && [ -x "$bin/set_root_profile" ] ||
  { echo "build first (./test.sh)" >&2; exit 1; }
source scripts/dummy_xorg_session.sh
cli=$bin/rampolo-cli
sample=$PWD/res/samples/Bluish.icc
"$cli" reset >/dev/null
"$cli" apply "$sample" --output DUMMY0 >/dev/null
"$bin/set_root_profile" 0 "$sample"
"$cli" night 3400 >/dev/null
start_keeper
# The fade ends a minute after the keeper's first check.
sleep 65
done_fading() { "$cli" night | grep -q 'DUMMY0.*night light at 3400 K$'; }
eventually done_fading

"$bin/rampolo" "$sample" >"$work/rampolo.log" 2>&1 &
app=$!
dialog=$(xdotool search --sync --onlyvisible --name "Extract and display" | head -1)
photograph_video_card "$out/video_card_night_light.png"

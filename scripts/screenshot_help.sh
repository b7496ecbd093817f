#!/usr/bin/env bash
# The help page's screenshots and docs/video_card_kept.png, the Video Card
# window with a kept output, from the real program on a real X server (Xorg
# with the dummy driver, as the tests start it). DUMMY0 shows a monitor named
# "DELL U2415" whose assigned profile (rampolo-cli assign) is the sample,
# kept loaded by rampolo-cli keep; DUMMY1 holds warmer curves Argyll made
# and loaded, no profile assigned. Keep calibration loaded at login is
# ticked. The profile and every file the program writes are in a home of
# the pictures' own, /tmp/user (~/Calibration/Bluish.icc, ~/.config), so
# that no path of the machine that takes them shows. The help page shows
# the pictures at their own size, each window at the size it opens at.
# Writes res/help-main.png, res/help-curves.png, res/help-difference.png,
# res/help-video-card.png and docs/video_card_kept.png.
# Usage: scripts/screenshot_help.sh   (BUILD=folder for another build tree)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
help_out=${HELP_SHOTS_DIR:-res}
out=${SHOTS_DIR:-docs}
for program in rampolo rampolo-cli set_edid; do
  [ -x "$build/$program" ] || { echo "build first (./test.sh): $build/$program is missing" >&2; exit 1; }
done
home=/tmp/user
[ -e "$home" ] && { echo "$home is there already: remove it first" >&2; exit 1; }
build=$(cd "$build" && pwd)
source scripts/dummy_xorg_session.sh
keeper=
stop_keeper() { [ -n "$keeper" ] && kill "$keeper" 2>/dev/null; cleanup; rm -rf "$home"; }
trap stop_keeper EXIT
# Assignments and the keeper's start at login of this home alone.
mkdir -p "$home/Calibration"
export HOME=$home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
sample=$home/Calibration/Bluish.icc
cp res/samples/Bluish.icc "$sample"

"$build/set_edid" DUMMY0 "DELL U2415" 1234 >/dev/null
"$build/rampolo-cli" reset >/dev/null
"$build/rampolo-cli" assign "$sample" --output DUMMY0 >/dev/null
synthcal -t d -p 1.15,1.0,0.85 "$work/warm" >/dev/null
dispwin -d 2 "$work/warm.cal" >/dev/null 2>&1
"$build/rampolo-cli" keep 2>"$work/keep.log" &
keeper=$!
# The keeper has loaded DUMMY0 when the card says so.
for _ in $(seq 100); do
  "$build/rampolo-cli" verify "$sample" --output DUMMY0 >/dev/null 2>&1 && break
  sleep 0.1
done

"$build/rampolo" "$sample" >"$work/rampolo.log" 2>&1 &
app=$!
dialog=$(xdotool search --sync --onlyvisible --name "Extract and display" | head -1)
sleep 0.5
import -window "$dialog" "$help_out/help-main.png"
open_curves_and_video_card 730 0
# DUMMY1, the second row, becomes the comparison the curves window draws.
xdotool mousemove --window "$window" 40 51 click 1
sleep 0.5
import -window "$curves" "$help_out/help-curves.png"
xdotool windowfocus --sync "$curves" key ctrl+Tab ctrl+Tab
sleep 0.3
import -window "$curves" "$help_out/help-difference.png"
# Back to DUMMY0, the kept output, and Keep calibration loaded at login
# ticked: rampolo-cli keep --install writes its files into this session's
# XDG_CONFIG_HOME, and the window shows what it said.
xdotool mousemove --window "$window" 40 37 click 1
# The check box by its Alt+letter: where it stands moves with what is above it.
xdotool windowfocus --sync "$window" key alt+k
sleep 1
import -window "$window" "$help_out/help-video-card.png"
cp "$help_out/help-video-card.png" "$out/video_card_kept.png"
echo "wrote $help_out/help-main.png, help-curves.png, help-difference.png, help-video-card.png and $out/video_card_kept.png"

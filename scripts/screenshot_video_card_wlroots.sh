#!/usr/bin/env bash
# The Video Card window on a wlroots compositor, from the real program: the
# tests' own compositor (two outputs of 256 entries) serves the ramps, a
# keeper holds the sample profile's calibration on both; the window itself
# is drawn on Xorg with the dummy driver, so it can be photographed. Writes docs/video_card_wlroots.png.
# Usage: scripts/screenshot_video_card_wlroots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=${SHOTS_DIR:-docs}
[ -x build/rampolo ] && [ -x build/gamma_compositor ] || { echo "build first (./test.sh)" >&2; exit 1; }
source scripts/dummy_xorg_session.sh
sample=$PWD/res/samples/Bluish.icc
export XDG_CONFIG_HOME="$work/config"
keeper= compositor=
stop_wayland() { for pid in $keeper $compositor; do kill "$pid" 2>/dev/null || true; done; cleanup; }
trap stop_wayland EXIT

build/gamma_compositor 256 2 >"$work/compositor.out" 2>&1 &
compositor=$!
for _ in $(seq 100); do grep -q '^socket ' "$work/compositor.out" && break; sleep 0.1; done
export WAYLAND_DISPLAY=$(sed -n 's/^socket //p' "$work/compositor.out")
build/rampolo-cli assign "$sample" --output FAKE-1 >/dev/null
build/rampolo-cli assign "$sample" --output FAKE-2 >/dev/null
build/rampolo-cli keep 2>"$work/keep.log" &
keeper=$!
for _ in $(seq 100); do [ "$(grep -c 'loaded the calibration' "$work/keep.log")" -ge 2 ] && break; sleep 0.1; done

start_program "$sample"
photograph_video_card "$out/video_card_wlroots.png"

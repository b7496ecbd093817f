#!/usr/bin/env bash
# The verdicts on ramps other programs set on a real X server (the fixture of
# xorg_dummy.sh): a night-light tool (gammastep) at several temperatures, a
# black-body triple loaded by Argyll's dispwin, xrandr's brightness and
# gamma. Each is verified against a linear profile, what the card would hold
# without them.
# Usage: x11_verdicts.sh FIXTURE_DIR RAMPOLO_CLI LINEAR_PROFILE
set -uo pipefail
dir=$1 cli=$2 linear=$3
. "$(dirname "$0")/x11_session_fixture.sh"
on_shared_server "$dir"
at_exit+=('"$cli" reset >/dev/null 2>&1')
verdict() { # verdict DESCRIPTION EXPECTED_LINE_START
  local got
  got=$("$cli" verify "$linear" --output DUMMY0 2>&1 | head -n 1)
  if [[ $got == "DUMMY0: $2"* ]]; then echo "ok     $1"; else
    echo "FAILED $1"; echo "       expected: DUMMY0: $2..."; echo "       got:      $got"; failures=$((failures + 1)); fi
}

# night_light DESCRIPTION KELVIN [PROFILE [MORE]]: the verdict against PROFILE
# is a night light named within 100 K of KELVIN (the tools' own table and
# Rampolo's black body differ by less than that), with MORE after the factors.
night_light() {
  local got named
  got=$("$cli" verify "${3:-$linear}" --output DUMMY0 2>&1 | head -n 1)
  named=$(sed -n 's/^DUMMY0: night light by another program, about \([0-9]*\) K (red [0-9.]*, green [0-9.]*, blue [0-9.]*)\(.*\) against .*/\1/p' <<<"$got")
  if [ -n "$named" ] && [ $((named - $2)) -ge -100 ] && [ $((named - $2)) -le 100 ] && [[ $got == *"${4:-)} against"* ]]; then
    echo "ok     $1"; else
    echo "FAILED $1"; echo "       expected: DUMMY0: night light by another program, about $2 K (+-100)${4:-}..."; echo "       got:      $got"
    failures=$((failures + 1)); fi
}

# run_gammastep ARGS...: gammastep running at a temperature day and night,
# without fading, until stop_gammastep: a night light over a linear
# calibration is one only while its tool runs.
run_gammastep() {
  gammastep -m randr:crtc=0 -P -r -l 0:0 "$@" >/dev/null 2>&1 &
  tool=$!
  pids+=("$tool")
}
stop_gammastep() { kill "$tool" 2>/dev/null; wait "$tool" 2>/dev/null; }
# warmed_to KELVIN: the ramp gammastep sets has reached that temperature
# (within 100 K, as night_light takes it).
warmed_to() {
  local named
  named=$("$cli" verify "${2:-$linear}" --output DUMMY0 2>&1 | head -n 1 |
    sed -n 's/^DUMMY0: night light by another program, about \([0-9]*\) K.*/\1/p')
  [ -n "$named" ] && [ $((named - $1)) -ge -100 ] && [ $((named - $1)) -le 100 ]
}
if command -v gammastep >/dev/null; then
  for kelvin in 1000 1500 2500 3500 4500 5500 6300 6450; do
    run_gammastep -t "$kelvin:$kelvin"
    eventually warmed_to "$kelvin"
    night_light "gammastep at $kelvin K is a night light of that temperature" "$kelvin"
    stop_gammastep
  done
  gammastep -m randr:crtc=0 -P -O 4000 >/dev/null 2>&1
  verdict "gammastep's one-shot setting, no tool running, over the linear profile: not loaded" "not loaded (largest difference "
  run_gammastep -b 0.7:0.7 -t 3000:3000
  eventually warmed_to 3000
  verdict "gammastep dimmed to 0.7 at 3000 K is still a night light" "night light by another program, about "
  night_light "... of that temperature" 3000
  stop_gammastep
  # Over the linear ramp it found, against a profile with a calibration:
  # a night light only while the tool runs (a one-shot setting leaves no
  # tool; a calibration that moves the white point scales the linear ramp
  # just so).
  argyll_profile "$work" warm 1.2,1.0,0.8
  gammastep -m randr:crtc=0 -P -O 4000 >/dev/null 2>&1
  warm_verdict() { "$cli" verify "$work/warm.icc" --output DUMMY0 2>&1 | head -n 1; }
  got=$(warm_verdict)
  if [[ $got == "DUMMY0: not loaded (largest difference "* ]]; then
    echo "ok     gammastep's one-shot setting over the linear ramp, no tool running: not loaded, no night light"
  else
    echo "FAILED gammastep's one-shot setting over the linear ramp, no tool running: not loaded, no night light"
    echo "       got:      $got"; failures=$((failures + 1))
  fi
  # Running, at 4000 K by day and by night.
  run_gammastep -t 4000:4000
  eventually warmed_to 4000 "$work/warm.icc"
  night_light "gammastep running over the linear ramp is a night light without the calibration" 4000 "$work/warm.icc" \
    " over a linear ramp: the calibration is not in it"
  stop_gammastep
fi

# A black body's triple at 4000 K as night-light tools have it (red 1,
# green 0.828, blue 0.648), loaded by dispwin.
awk 'BEGIN { print "CAL\n\nDESCRIPTOR \"4000 K\"\nDEVICE_CLASS \"DISPLAY\"\nCOLOR_REP \"RGB\"\n";
  print "NUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n";
  print "NUMBER_OF_SETS 256\nBEGIN_DATA";
  for (i = 0; i < 256; i++) { v = i / 255; printf "%.7f %.7f %.7f %.7f\n", v, v, v * 0.828, v * 0.648 }
  print "END_DATA" }' >"$work/4000K.cal"
dispwin -d 1 "$work/4000K.cal" >/dev/null 2>&1
verdict "a ramp scaled by a black body's triple, no night-light tool running, is a warmer white point: not loaded" \
  "not loaded (largest difference "

"$cli" reset --output DUMMY0 >/dev/null
xrandr --output DUMMY0 --brightness 0.8
verdict "xrandr --brightness 0.8 is an even scale, not a night light" \
  "scaled evenly by 0.80: a brightness setting or another profile"
xrandr --output DUMMY0 --brightness 1 --gamma 0.8:0.8:0.8
verdict "xrandr --gamma 0.8 is not proportional: not loaded" "not loaded (largest difference"
xrandr --output DUMMY0 --gamma 1:0.8:0.6
verdict "xrandr --gamma with a warm tint is no black body either" "not loaded (largest difference"
"$cli" reset --output DUMMY0 >/dev/null
verdict "the linear ramp is identical to the linear profile" "identical"

# A profile without a calibration tag (Argyll's sRGB reference): linear is
# expected, as dispwin loads and verifies it.
xrandr --output DUMMY0 --gamma 0.8:0.8:0.8
"$cli" apply "$srgb" --output DUMMY0 >"$work/apply" 2>&1
got=$("$cli" verify "$srgb" --output DUMMY0 2>&1 | head -n 1)
if grep -q "^DUMMY0: loaded the linear ramp for $srgb, which has no calibration (256 entries)" "$work/apply" &&
  [ "$got" = "DUMMY0: identical against $srgb (the profile has no calibration: linear is expected)" ] &&
  dispwin -d 1 -V "$srgb" 2>&1 | grep -q 'IS loaded'; then
  echo "ok     a profile without calibration loads and verifies linear, as dispwin has it"
else
  echo "FAILED a profile without calibration loads and verifies linear"; cat "$work/apply"; echo "$got"; failures=$((failures + 1))
fi
[ $failures -eq 0 ]

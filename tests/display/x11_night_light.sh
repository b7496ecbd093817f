#!/usr/bin/env bash
# Rampolo's night light kept by the keeper on a real X server of its own:
# the fade over a minute, every entry of the ramps it shows, what the
# commands say of it, another program's ramp put right, the night light
# taken off (by `night off` and at the keeper's end) and a fight with
# gammastep given up. The card's ramp is read by Argyll's dispwin; the
# referee (night_light_referee) composes the profile's calibration, as
# Argyll's iccvcgt reads it, with libcolord's black body.
# Usage: x11_night_light.sh RAMPOLO_CLI NIGHT_LIGHT_REFEREE SET_EDID
set -uo pipefail
cli=$1 referee=$2 set_edid=$3
. "$(dirname "$0")/x11_session_fixture.sh"
keeper_session || exit 1
iccvcgt -x "$work/warm.icc" "$work/warm-vcgt.cal" >/dev/null || { echo "iccvcgt cannot read the test profile"; exit 1; }
report=$XDG_RUNTIME_DIR/rampolo-night-light.json
with_night_light="the calibration with Rampolo's night light at 3400 K"

# ramp_is KELVIN: DUMMY0's ramp, as dispwin reads it, is the calibration at
# KELVIN in every entry (6500: the calibration itself).
ramp_is() { dispwin -d 1 -s "$work/ramp.cal" >/dev/null 2>&1 && "$referee" "$1" "$work/warm-vcgt.cal" "$work/ramp.cal"; }
# reported: DUMMY0's "kelvin target" in the keeper's report, or nothing.
reported() {
  /usr/bin/python3 -c '
import json, sys
for o in json.load(open(sys.argv[1]))["outputs"]:
    if o["output"] == "DUMMY0": print(o["kelvin"], o["target"])' "$report" 2>/dev/null
}
# within SECONDS COMMAND...: true once COMMAND succeeds within SECONDS.
within() {
  local end=$((SECONDS + $1))
  shift
  while ((SECONDS < end)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.5; done
  "$@"
}
reported_is() { [ "$(reported)" = "$1" ]; }
fading() { logged "DUMMY0 (Rampolo Test): night light: from $1 K to $2 K over a minute"; }

"$cli" assign "$work/warm.icc" --output DUMMY0 >/dev/null
start_keeper
eventually loaded 1 "$work/warm.icc"
"$cli" night 3400 >/dev/null
check "night 3400: the keeper fades DUMMY0 from 6500 K to 3400 K" eventually fading 6500 3400

# During the fade the card shows the step the report names: the report, the
# ramp, the report again, compared where no step fell between.
mid_fade() {
  local before after
  before=$(reported) && dispwin -d 1 -s "$work/ramp.cal" >/dev/null 2>&1 && after=$(reported) || return 1
  [ "$before" = "$after" ] && [ "${before#* }" = 3400 ] || return 1
  local kelvin=${before% *}
  ((kelvin > 3400 && kelvin < 6500)) && "$referee" "$kelvin" "$work/warm-vcgt.cal" "$work/ramp.cal"
}
sleep 15
check "during the fade, the card's ramp is the calibration at the step's temperature, every entry" within 10 mid_fade

# A minute, and the keeper's checks and the steps' timers a little more.
check "the fade ends at 3400 K in about a minute" within 90 reported_is "3400 3400"
check "... and the card's ramp is the calibration warmed to 3400 K, every entry" ramp_is 3400
verify_says() { "$cli" verify "$work/warm.icc" --output DUMMY0 >"$work/verify" && grep -qF "DUMMY0: $with_night_light" "$work/verify"; }
check "verify names Rampolo's night light and succeeds" verify_says
displays_say() { "$cli" displays | grep -q "^DUMMY0 (Rampolo Test) .*$with_night_light"; }
check "displays names it" displays_say
night_says() {
  "$cli" night >"$work/night" && grep -qx 'night light: 3400 K from now on' "$work/night" &&
    grep -qx "the keeper (process $keeper) applies: 3400 K from now on" "$work/night" &&
    grep -qx "DUMMY0 (Rampolo Test): $with_night_light" "$work/night"
}
check "night alone shows the setting, the keeper applying it and DUMMY0 with it" night_says

# Switched off and on again, DUMMY0 keeps the ramp it had: Rampolo's night
# light, said so before the keeper has checked it again (the keeper stopped
# meanwhile, so that it cannot).
xrandr --output DUMMY0 --off
eventually logged "DUMMY0 (Rampolo Test): switched off" >/dev/null
kill -STOP "$keeper"
xrandr --output DUMMY0 --auto --left-of DUMMY1
check "switched on again: displays names Rampolo's night light before the keeper checks, not another program's" displays_say
kill -CONT "$keeper"
eventually ramp_is 3400 >/dev/null

restores() { grep -c "DUMMY0 (Rampolo Test): .*loaded $with_night_light" "$work/keep.log"; }
before=$(restores)
dispwin -d 1 -c >/dev/null 2>&1
restored() { ramp_is 3400 && [ "$(restores)" -gt "$before" ]; }
check "a linear ramp set by another program is put right: the calibration at 3400 K again, every entry" eventually restored

"$cli" night off >/dev/null
check "night off: the keeper fades back to 6500 K" eventually fading 3400 6500
# At the last step the output leaves the report: no night light there.
faded_off() { local r=$(reported); [ "$r" = "6500 6500" ] || { [ -s "$report" ] && [ -z "$r" ]; }; }
plain() { ramp_is 6500 && loaded 1 "$work/warm.icc"; }
check "... in about a minute" within 90 faded_off
check "... to the plain calibration, every entry (dispwin -V agrees)" plain

# Stopped during a fade (a step of it on the screen), the keeper leaves the
# calibration without any night light: nothing would take it off later.
: >"$work/keep.log"
"$cli" night 3400 >/dev/null
eventually fading 6500 3400
warmer_than_5000() { local r=$(reported); [ -n "$r" ] && [ "${r% *}" -lt 5000 ]; }
within 30 warmer_than_5000
stop_keeper
taken_off() {
  ramp_is 6500 && logged "DUMMY0 (Rampolo Test): the night light taken off as the keeper ends: the calibration loaded"
}
check "the keeper stopped (SIGTERM) during a fade leaves the plain calibration, every entry" taken_off
check "... and takes its report back" test ! -e "$report"

# A keeper that ends without taking its night light off (killed, as at a
# logout that does not wait) leaves a step of its fade: the next one takes
# it for its own and fades on from there.
: >"$work/keep.log"
start_keeper
eventually fading 6500 3400
within 30 warmer_than_5000
kill -KILL "$keeper"
wait "$keeper" 2>/dev/null
keeper=
: >"$work/keep.log"
start_keeper
check "the next keeper resumes the night light it finds, said as its own" \
  eventually logged "DUMMY0 (Rampolo Test): Rampolo's night light found at"
check "... never as another program's" bash -c "! grep -q 'another program' '$work/keep.log'"
check "... and fades on to 3400 K" within 90 reported_is "3400 3400"
stop_keeper

# gammastep's one-shot night light set again and again while Rampolo's is
# on: the keeper gives up the fight and names both.
: >"$work/keep.log"
start_keeper
eventually fading 6500 3400
for _ in $(seq 20); do
  gammastep -m randr -P -O 4500 >/dev/null 2>&1
  logged "two night lights" && break
  sleep 1.5
done
check "gammastep setting its night light again and again: the keeper backs off, naming two night lights" \
  grep -q "DUMMY0 (Rampolo Test): .*not fighting it, leaving it for [0-9]* s; two night lights want this output" \
  "$work/keep.log"
[ $failures -eq 0 ]

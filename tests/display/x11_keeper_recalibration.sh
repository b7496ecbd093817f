#!/usr/bin/env bash
# The keeper after a calibration run, on a real X server of its own: the
# profile Argyll's dispwin -I installs for a monitor (the step every
# calibration run ends with) is kept from then on, not undone, and the one
# it replaced can be assigned again; a calibration that only warms the white
# point (colord's Gamma5000K.icc, loaded by dispwin as a .cal file) is no
# night light while no night-light tool runs. dispwin -V is the referee.
# Usage: x11_keeper_recalibration.sh RAMPOLO_CLI SET_EDID
set -uo pipefail
cli=$1 set_edid=$2
. "$(dirname "$0")/x11_session_fixture.sh"
keeper_session || exit 1
argyll_profile "$work" new 0.8,1.0,1.2 || exit 1
# colord's profile of a 5000 K white point, as a .cal file dispwin loads
# (Argyll cannot read the profile itself).
"$cli" export --format cal /usr/share/color/icc/colord/Gamma5000K.icc "$work/d50.cal" >/dev/null ||
  { echo "could not export Gamma5000K.icc"; exit 1; }
warm5000=$work/d50.cal
assignments=$XDG_CONFIG_HOME/rampolo/assignments.json
checks() { grep -c 'asked for a check (SIGUSR1)' "$work/keep.log"; }
# checked_again: the keeper was asked for a check and has made it (the line
# that says so comes before the check; a second one comes only after it).
checked_again() {
  local n=$(checks)
  kill -USR1 "$keeper" && eventually bash -c "[ \$(grep -c 'asked for a check (SIGUSR1)' '$work/keep.log') -gt $n ]" &&
    kill -USR1 "$keeper" && eventually bash -c "[ \$(grep -c 'asked for a check (SIGUSR1)' '$work/keep.log') -gt $((n + 1)) ]"
}

"$cli" assign "$work/warm.icc" --output DUMMY0 >/dev/null
dispwin -d 1 "$warm5000" >/dev/null 2>&1
displays_5000() { "$cli" displays >"$work/displays" && grep -q '^DUMMY0 (Rampolo Test) .*not loaded (largest difference' "$work/displays" && ! grep -q 'night light' "$work/displays"; }
check "Gamma5000K.icc loaded with no night-light tool running: displays says not loaded, names no night light" displays_5000

start_keeper
check "the keeper puts the assigned calibration back over it" eventually loaded 1 "$work/warm.icc"
warm_again() {
  logged "DUMMY0 (Rampolo Test): not loaded (largest difference" && ! grep -q 'night light\|night-light' "$work/keep.log"
}
check "... saying it was not loaded, not that it was a night light" warm_again
dispwin -d 1 "$warm5000" >/dev/null 2>&1
check "... and so again when it is loaded once more" eventually loaded 1 "$work/warm.icc"

dispwin -d 1 -I "$work/new.icc" >"$work/install" 2>&1 || { echo "dispwin -I failed:"; cat "$work/install"; }
check "dispwin -I new.icc: the keeper keeps it from now on and says so" \
  eventually logged "DUMMY0 (Rampolo Test): another program installed new.icc: keeping it from now on (was warm.icc)"
checked_again
check "... its calibration stays loaded (dispwin -V) after the keeper has checked again" loaded 1 "$work/new.icc"
check "... said once" bash -c "[ \$(grep -c 'another program installed' '$work/keep.log') -eq 1 ]"
check "... nothing of it was loaded over" bash -c "! grep -q 'loaded the calibration, read back' <(sed -n '/another program installed/,\$p' '$work/keep.log')"
check "... it is the monitor's assignment, the file dispwin installed" \
  grep -qF "$XDG_CONFIG_HOME/color/icc/devices/display/new.icc" "$assignments"
check "... and displays says so" bash -c "'$cli' displays | grep -q '^DUMMY0 (Rampolo Test) .*profile: .*new.icc'"

"$cli" assign "$work/warm.icc" --output DUMMY0 >/dev/null
check "the profile it replaced, assigned again, is loaded" eventually loaded 1 "$work/warm.icc"
checked_again
check "... and kept: nothing takes the new one for another installation" \
  bash -c "dispwin -d 1 -V '$work/warm.icc' 2>&1 | grep -q 'IS loaded' && [ \$(grep -c 'another program installed' '$work/keep.log') -eq 1 ]"

# The same profile installed once more is a new choice too.
dispwin -d 1 -I "$work/new.icc" >/dev/null 2>&1
check "dispwin -I new.icc once more: kept again" \
  eventually bash -c "[ \$(grep -c 'another program installed new.icc: keeping it from now on (was warm.icc)' '$work/keep.log') -eq 2 ]"
checked_again
check "... and loaded" loaded 1 "$work/new.icc"
stop_keeper
check "the property dispwin set is its own: the keeper's end leaves it, and no mark of the keeper's" \
  bash -c "xrandr --props | grep -A1 '^	_ICC_PROFILE:' | grep -q '0 0' && ! xrandr --props | grep -q _RAMPOLO_ && ! xprop -root | grep -q _RAMPOLO_"
check "a keeper started again says nothing of it: it is the monitor's assignment" \
  bash -c "'$cli' keep --interval 1 2>'$work/again.log' & pid=\$!; for _ in \$(seq 50); do grep -q 'DUMMY1' '$work/again.log' && break; sleep 0.2; done; kill \$pid; wait \$pid; ! grep -q 'the desktop gives it' '$work/again.log'"
# Another program's profile on the root window where the keeper published
# its own (right after a start: before its next look at the desktop's
# profiles, a minute later): at the keeper's end that profile stays, and
# the keeper's mark beside it, which no longer says anything true, goes.
"$cli" assign "$work/warm.icc" --output DUMMY0 >/dev/null
start_keeper
eventually bash -c "xprop -root _RAMPOLO_ICC_PROFILE | grep -q '='"
xprop -root -f _ICC_PROFILE 8c -set _ICC_PROFILE "$(od -An -tu1 -v "$work/cool.icc" | tr -s ' \n' ',' | sed 's/^,//; s/,$//')"
stop_keeper
check "at its end the keeper leaves another program's root profile and takes its own mark away" \
  bash -c "xprop -root _ICC_PROFILE | grep -q '= 0, 0' && ! xprop -root | grep -q _RAMPOLO_"
[ $failures -eq 0 ]

#!/usr/bin/env bash
# rampolo-cli against the real X server of the fixture (xorg_dummy.sh), with
# Argyll's dispwin as the independent reference: what dispwin loads Rampolo
# reads exactly; what Rampolo loads dispwin verifies, on that output only;
# reset gives dispwin's linear ramp. Test profiles are made here with
# Argyll's synthcal and iccvcgt.
# Usage: x11_video_card.sh FIXTURE_DIR RAMPOLO_CLI SET_ROOT_PROFILE
set -uo pipefail
dir=$1 cli=$2 set_root_profile=$3
. "$(dirname "$0")/x11_session_fixture.sh"
on_shared_server "$dir"
make_test_profiles "$work" || exit 1

# Output names and ramp sizes.
check "displays lists both outputs with 256-entry ramps" \
  bash -c "'$cli' displays | tee /dev/stderr | grep -c '^DUMMY[01]  256 entries ' | grep -qx 2"

# dispwin -d 1 is DUMMY0, -d 2 is DUMMY1.
dispwin -d 1 "$work/warm.icc" >/dev/null 2>&1
dispwin -d 2 "$work/cool.icc" >/dev/null 2>&1
check "a ramp loaded by dispwin reads back identical (DUMMY0, warm)" \
  "$cli" verify "$work/warm.icc" --output DUMMY0
check "a ramp loaded by dispwin reads back identical (DUMMY1, cool)" \
  "$cli" verify "$work/cool.icc" --output DUMMY1
"$cli" verify "$work/warm.icc" --output DUMMY0 >"$work/verify" 2>&1
check "verify says 'identical'" grep -q "^DUMMY0: identical against" "$work/verify"
"$cli" verify "$work/cool.icc" --output DUMMY0 >"$work/verify" 2>&1
status=$?
check "the other profile is 'not loaded' there, exit 1" \
  bash -c "[ $status -eq 1 ] && grep -q '^DUMMY0: not loaded (largest difference [0-9.]* %) against' '$work/verify'"

# Rampolo loads; dispwin verifies; the other output keeps its ramp.
check "apply loads the cool calibration into DUMMY0 and reads it back" \
  "$cli" apply "$work/cool.icc" --output DUMMY0
check "dispwin -V agrees that it is loaded on DUMMY0" \
  bash -c "dispwin -d 1 -V '$work/cool.icc' 2>&1 | grep -q 'IS loaded'"
check "DUMMY1 still holds what dispwin loaded" "$cli" verify "$work/cool.icc" --output DUMMY1
check "apply without --output loads every output" bash -c "'$cli' apply '$work/warm.icc' && '$cli' verify '$work/warm.icc'"

# Reset: the identity, as dispwin's own linear ramp.
check "reset loads the linear ramp and reads it back" "$cli" reset --output DUMMY1
dispwin -d 2 -s "$work/after-reset.cal" >/dev/null 2>&1
check "dispwin saves the linear ramp after reset" \
  bash -c "awk '/BEGIN_DATA\$/ { on = 1; next } /END_DATA/ { on = 0 } on { d = \$2 - \$1; if (d < 0) d = -d; if (d > 1e-5) bad = 1; n++ } END { exit (bad || n != 256) }' '$work/after-reset.cal'"
check "DUMMY0 kept the warm calibration through DUMMY1's reset" "$cli" verify "$work/warm.icc" --output DUMMY0

# The loaded ramp as a table, JSON and file.
check "show --output gives the table" bash -c "'$cli' show --output DUMMY0 | grep -q '^Gamma \\[128\\]'"
check "show --output --json names the video card" \
  bash -c "'$cli' show --json --output DUMMY0 | grep -q '\"form\":{\"type\":\"video card\",\"output\":\"DUMMY0\",\"entries\":256}'"
"$cli" export "$work/warm.icc" "$work/profile.csv"
"$cli" export --output DUMMY0 "$work/card.csv"
check "export --output writes the same file as the profile it holds" cmp "$work/profile.csv" "$work/card.csv"

# Assigned profiles. Through the root window's atoms (screen-level): the
# first monitor's _ICC_PROFILE.
"$cli" apply "$work/warm.icc" >/dev/null
"$set_root_profile" 0 "$work/warm.icc"
check "displays finds the first monitor's profile on the root window, and that it is loaded" \
  bash -c "'$cli' displays | grep -q '^DUMMY0  256 entries  identical  profile: \"[^\"]*\" (X root window _ICC_PROFILE)\$'"
# Through Argyll's own installation, which sets DUMMY1's RandR output property.
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  dispwin -d 2 -I "$work/cool.icc" >/dev/null 2>&1
check "the output property comes first, and it is loaded" \
  bash -c "'$cli' displays | grep -q '^DUMMY1  256 entries  identical  profile: \"[^\"]*\" (RandR output property _ICC_PROFILE)\$'"
check "displays --json names each source" \
  bash -c "'$cli' displays --json | grep -q '\"source\":\"X root window _ICC_PROFILE\",\"screenLevel\":true'"
"$set_root_profile" 0 ""

"$cli" show --output HDMI-9 >"$work/unknown" 2>&1
status=$?
check "an unknown output is refused by name, exit 1" \
  bash -c "[ $status -eq 1 ] && grep -qx 'rampolo-cli: no connected output named HDMI-9 (connected: DUMMY0, DUMMY1)' '$work/unknown'"

# A full standard output is the command's failure, in one line, whatever
# the command.
for command in "displays" "verify $work/warm.icc" "reset --output DUMMY1" "export --output DUMMY0 -"; do
  $cli $command >/dev/full 2>"$work/full"
  status=$?
  check "$command to a full disk says so in one line, exit 1" \
    bash -c "[ $status -eq 1 ] && [ \$(wc -l <'$work/full') -eq 1 ] &&
      grep -q ', standard output could not be written. (No space left on device)\$' '$work/full'"
done
check "displays --names lists the connected outputs" bash -c "[ \"\$('$cli' displays --names | tr '\n' ' ')\" = 'DUMMY0 DUMMY1 ' ]"

"$cli" reset >/dev/null
[ $failures -eq 0 ]

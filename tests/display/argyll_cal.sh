#!/usr/bin/env bash
# .cal files against Argyll: files made by synthcal (256, 1024 and 2 rows,
# a gamma per channel) read by rampolo-cli agree within 1 with the same file
# embedded by iccvcgt into Argyll's sRGB profile; the .cal rampolo-cli writes
# is taken by iccvcgt and by dispwin, which loads it and verifies it on the X
# server of the fixture. Usage: argyll_cal.sh FIXTURE_DIR RAMPOLO_CLI PROFILE
set -uo pipefail
dir=$1 cli=$2 profile=$3
. "$(dirname "$0")/x11_session_fixture.sh"
on_shared_server "$dir"
# within_one A B: diff succeeds and no channel differs by more than 1.
within_one() {
  local json
  json=$("$cli" diff --json "$1" "$2") || { echo "$json"; return 1; }
  echo "$json" | grep -o '"largest":[0-9]*' | awk -F: '{ if ($2 > m) m = $2; n++ } END { exit !(n == 3 && m <= 1) }' ||
    { echo "$json"; return 1; }
}

for made in "256 1.2,1.0,0.8" "1024 2.0,1.5,1.1" "2 1,1,1"; do
  set -- $made
  argyll_profile "$work" "c$1" "$2" "$1"
  check "synthcal's $1-row file reads within 1 of iccvcgt's profile of it" within_one "$work/c$1.cal" "$work/c$1.icc"
done

"$cli" export --format cal "$profile" "$work/ours.cal"
check "iccvcgt takes our .cal" iccvcgt -i "$srgb" "$work/ours.cal" "$work/ours.icc"
check "and its profile reads within 1 of the source" within_one "$profile" "$work/ours.icc"
check "dispwin loads our .cal on DUMMY0" dispwin -d 1 "$work/ours.cal"
check "dispwin -V says it is loaded" bash -c "dispwin -d 1 -V '$work/ours.cal' 2>&1 | grep -q 'IS loaded'"
check "rampolo-cli agrees: the profile is on DUMMY0" "$cli" verify "$profile" --output DUMMY0
check "export --output --format cal writes the card's ramp as a .cal file" \
  bash -c "'$cli' export --format cal --output DUMMY0 '$work/card.cal' && '$cli' diff '$work/card.cal' '$profile'"
check "diff of a profile and a video card output" "$cli" diff "$profile" --output DUMMY0
# Argyll writes a double quote in a description as two: a real profile's.
t61=$(dirname "$0")/../../../shared/profiles/repo-colord/ibm-t61.icc
if [ -f "$t61" ]; then
  check "a .cal iccvcgt extracts from a profile named 15\" reads identical to it" \
    bash -c "iccvcgt -x '$t61' '$work/t61.cal' && grep -q '15\"\"' '$work/t61.cal' && '$cli' diff '$work/t61.cal' '$t61' | grep -q identical"
fi
"$cli" reset >/dev/null
[ $failures -eq 0 ]

#!/usr/bin/env bash
# Profiles assigned to displays through colord (colord_assignment_test.cpp):
# colord on a private system bus (colord_bus.sh) with two display devices
# made through its D-Bus interface, XRANDR_name RAMPOLO-A and RAMPOLO-B, a
# profile it already knows, and a second bus without colord. The tests run
# as root, then those of colord's authorisation check as nobody. Ids are
# unique to this run, as colord keeps a database; everything started here is
# stopped by its process id.
# Usage: colord_assignment.sh TEST_PROGRAM PROFILE OTHER_PROFILE
# Exits 77 (skipped) without colord.
set -uo pipefail
test=$1 profile=$2 other=$3
[ -x /usr/libexec/colord ] && command -v busctl colormgr setpriv >/dev/null ||
  { echo "colord, busctl or setpriv is not installed"; exit 77; }
work=$(mktemp -d)
# The user nobody reaches the buses and reads the profiles too.
chmod 755 "$work"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

. "$(dirname "$0")/colord_bus.sh"
start_colord "$work" || exit 1
private_system_bus "$work" bus_without_colord
export RAMPOLO_BUS_WITHOUT_COLORD=$bus_address

install -m 644 "$profile" "$work/a.icc"
install -m 644 "$other" "$work/b.icc"
install -m 644 "$other" "$work/c.icc"
install -m 644 "$profile" "$work/known.icc"
id=rampolo-$$-$RANDOM
for output in RAMPOLO-A RAMPOLO-B; do
  device=$(colord_call /org/freedesktop/ColorManager org.freedesktop.ColorManager CreateDevice 'ssa{ss}' \
    "display-$id-$output" normal 2 XRANDR_name "$output" Kind display)
  [ -n "$device" ] || { echo "colord did not make the device for $output"; cat "$work/colord.log"; exit 1; }
done
known=$(colord_call /org/freedesktop/ColorManager org.freedesktop.ColorManager CreateProfile 'ssa{ss}' \
  "profile-$id-known" normal 1 Filename "$work/known.icc")
[ -n "$known" ] || { echo "colord did not make the known profile"; cat "$work/colord.log"; exit 1; }
export RAMPOLO_COLORD_WORK=$work RAMPOLO_KNOWN_PROFILE_ID=profile-$id-known

"$test" --gtest_filter='-Colord/ColordUnauthorised.*'
as_root=$?
setpriv --reuid=nobody --regid=nogroup --clear-groups "$test" --gtest_filter='Colord/ColordUnauthorised.*'
as_nobody=$?
[ $as_root -eq 0 ] && [ $as_nobody -eq 0 ]

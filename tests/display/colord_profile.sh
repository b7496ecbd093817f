#!/usr/bin/env bash
# The profile colord assigns to an output, found by rampolo-cli: a private
# dbus-daemon configured as a system bus, colord running on it, a device for
# DUMMY0 and a default profile made through colord's own D-Bus interface
# (ids unique to this run: colord keeps a database). Both are stopped by
# their process ids. Usage: colord_profile.sh FIXTURE_DIR RAMPOLO_CLI PROFILE
# Exits 77 (skipped) without colord.
set -uo pipefail
dir=$1 cli=$2 profile=$3
[ -x /usr/libexec/colord ] && command -v busctl >/dev/null || { echo "colord or busctl is not installed"; exit 77; }
. "$(dirname "$0")/x11_session_fixture.sh"
on_shared_server "$dir"
. "$fixture_here/colord_bus.sh"
start_colord "$work" || exit 1

expect() { # expect DESCRIPTION PATTERN: the first output line must match
  if build_out=$("$cli" displays 2>&1) && grep -q "$2" <<<"$build_out"; then
    echo "ok     $1"
  else
    echo "FAILED $1"; echo "$build_out" | sed 's/^/       /'; failures=$((failures + 1))
  fi
}
expect "without colord's device, DUMMY0 has no profile" '^DUMMY0  256 entries  .*profile: none$'

id=rampolo-$$-$RANDOM
device=$(colord_call /org/freedesktop/ColorManager org.freedesktop.ColorManager CreateDevice 'ssa{ss}' "display-$id" normal 2 \
  XRANDR_name DUMMY0 Kind display)
made=$(colord_call /org/freedesktop/ColorManager org.freedesktop.ColorManager CreateProfile 'ssa{ss}' "profile-$id" normal 1 \
  Filename "$profile")
busctl --system call org.freedesktop.ColorManager "$device" org.freedesktop.ColorManager.Device AddProfile so hard "$made"
[ -n "$device" ] && [ -n "$made" ] || { echo "colord did not make the device and profile"; cat "$work/colord.log"; exit 1; }

"$cli" reset --output DUMMY0 >/dev/null
expect "colord's default profile for DUMMY0 is found, and the linear ramp is not it" \
  "^DUMMY0  256 entries  linear (the calibration is not loaded)  profile: $profile (colord)\$"
"$cli" apply "$profile" --output DUMMY0 >/dev/null
expect "after apply, DUMMY0 holds colord's profile" "^DUMMY0  256 entries  identical  profile: $profile (colord)\$"
"$cli" reset >/dev/null
[ $failures -eq 0 ]

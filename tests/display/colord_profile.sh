#!/usr/bin/env bash
# The profile colord assigns to an output, found by rampolo-cli: a private
# dbus-daemon configured as a system bus, colord running on it, a device for
# DUMMY0 and a default profile made through colord's own D-Bus interface
# (ids unique to this run: colord keeps a database). Both are stopped by
# their process ids. Usage: colord_profile.sh FIXTURE_DIR RAMPOLO_CLI PROFILE
# Exits 77 (skipped) without colord.
set -uo pipefail
dir=$1 cli=$2 profile=$3
colord=/usr/libexec/colord
[ -x "$colord" ] && command -v busctl >/dev/null || { echo "colord or busctl is not installed"; exit 77; }
export DISPLAY=$(cat "$dir/display")
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

cat >"$work/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/system.conf" --nofork >"$work/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus_socket
for _ in $(seq 100); do [ -S "$work/system_bus_socket" ] && break; sleep 0.05; done
"$colord" >"$work/colord.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do busctl --system status org.freedesktop.ColorManager >/dev/null 2>&1 && break; sleep 0.05; done

failures=0
expect() { # expect DESCRIPTION PATTERN: the first output line must match
  if build_out=$("$cli" displays 2>&1) && grep -q "$2" <<<"$build_out"; then
    echo "ok     $1"
  else
    echo "FAILED $1"; echo "$build_out" | sed 's/^/       /'; failures=$((failures + 1))
  fi
}
expect "without colord's device, DUMMY0 has no profile" '^DUMMY0  256 entries  .*profile: none$'

id=rampolo-$$-$RANDOM
cm() { busctl --system call org.freedesktop.ColorManager "$@" | awk '{ print $2 }' | tr -d '"'; }
device=$(cm /org/freedesktop/ColorManager org.freedesktop.ColorManager CreateDevice 'ssa{ss}' "display-$id" normal 2 \
  XRANDR_name DUMMY0 Kind display)
made=$(cm /org/freedesktop/ColorManager org.freedesktop.ColorManager CreateProfile 'ssa{ss}' "profile-$id" normal 1 \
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

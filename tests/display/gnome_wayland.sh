#!/usr/bin/env bash
# rampolo-cli on a GNOME Wayland session as the compositor shows it: a
# private session bus with a stand-in for Mutter's DisplayConfig
# (fake_mutter.py); then a Wayland session without it. Both are stopped by
# their process ids. Usage: gnome_wayland.sh RAMPOLO_CLI PROFILE_LINEAR
# Exits 77 (skipped) without dbus-python.
set -uo pipefail
cli=$1 linear=$2
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c "import dbus, gi" 2>/dev/null || { echo "python3-dbus or python3-gi is not installed"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed"; exit 77; }
export WAYLAND_DISPLAY=wayland-test
unset DISPLAY
dbus-run-session -- bash -c '
  cli=$1 linear=$2 here=$3
  /usr/bin/python3 "$here/fake_mutter.py" &
  fake=$!
  for _ in $(seq 100); do
    busctl --user status org.gnome.Mutter.DisplayConfig >/dev/null 2>&1 && break
    sleep 0.05
  done
  failures=0
  check() { if "${@:2}" >/tmp/gnome-check.$$ 2>&1; then echo "ok     $1"; else echo "FAILED $1"; sed "s/^/       /" /tmp/gnome-check.$$; failures=$((failures + 1)); fi; }
  check "displays lists the outputs a CRTC drives, with their ramp sizes" bash -c "
    \"$cli\" displays | tee /dev/stderr | grep -q \"^DP-1  1024 entries  \" &&
    \"$cli\" displays | grep -q \"^HDMI-1  256 entries  linear, no profile assigned  profile: none\\$\" &&
    ! \"$cli\" displays | grep -q \"^DP-2\""
  check "verify names the night-light scaling" bash -c "
    \"$cli\" verify \"$linear\" --output DP-1 | grep -Eq \"^DP-1: night light by another program, about (3900|4000|4100) K \\(red 1.000, green 0.828, blue 0.648\\) against\""
  check "verify: HDMI-1 holds the linear calibration" "$cli" verify "$linear" --output HDMI-1
  check "show --output reads the compositor ramp" bash -c "
    \"$cli\" show --json --output DP-1 | grep -q \"\\\"form\\\":{\\\"type\\\":\\\"video card\\\",\\\"output\\\":\\\"DP-1\\\",\\\"entries\\\":1024}\""
  check "apply is refused with the reason, nothing loaded" bash -c "
    ! \"$cli\" apply \"$linear\" 2>/tmp/gnome-apply.$$ &&
    grep -qx \"rampolo-cli: cannot load a ramp here: on Wayland the compositor owns the ramps and would overwrite them; assign the profile in the system.s colour settings instead\" /tmp/gnome-apply.$$"
  kill $fake
  wait $fake 2>/dev/null
  check "another Wayland compositor: said plainly" bash -c "
    ! \"$cli\" displays 2>/tmp/gnome-none.$$ &&
    grep -q \"^rampolo-cli: cannot read the video card.s calibration here: .*this Wayland compositor offers no way to read the video card.s ramps (GNOME.s does)\" /tmp/gnome-none.$$ &&
    [ \$(wc -l </tmp/gnome-none.$$) -eq 1 ]"
  rm -f /tmp/gnome-*.$$
  exit $failures
' gnome "$cli" "$linear" "$here"

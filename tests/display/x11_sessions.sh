#!/usr/bin/env bash
# Which session the tool picks, and what it says when the X server is odd,
# on the real X server of the fixture (xorg_dummy.sh): a Wayland socket that
# does not exist beside a working X server, an output switched off, a
# stopped server.
# Usage: x11_sessions.sh FIXTURE_DIR RAMPOLO_CLI
set -uo pipefail
dir=$1 cli=$2
. "$(dirname "$0")/x11_session_fixture.sh"
on_shared_server "$dir"
at_exit+=('xrandr --output DUMMY1 --auto --right-of DUMMY0 2>/dev/null')

# fails_saying DESCRIPTION TEXT COMMAND...: exit 1, TEXT in what it printed.
fails_saying() {
  local what=$1 text=$2
  shift 2
  "$@" >"$work/out" 2>&1
  local status=$?
  if [ $status -eq 1 ] && grep -qF -- "$text" "$work/out"; then echo "ok     $what"; else
    echo "FAILED $what (exit $status)"; sed 's/^/       /' "$work/out"; failures=$((failures + 1)); fi
}

check "a Wayland socket that does not exist: the X server that answers is used" \
  bash -c "WAYLAND_DISPLAY=wayland-nowhere XDG_RUNTIME_DIR='$work' '$cli' displays | grep -c '^DUMMY[01] .*256 entries' | grep -qx 2"
check "RAMPOLO_VIDEO_CARD=x11 forces X11 past a Wayland session" \
  bash -c "WAYLAND_DISPLAY=wayland-nowhere XDG_SESSION_TYPE=wayland RAMPOLO_VIDEO_CARD=x11 '$cli' displays | grep -q '^DUMMY0'"
fails_saying "an unknown back end is refused with the choices" \
  "RAMPOLO_VIDEO_CARD names no back end vga (the choices: " env RAMPOLO_VIDEO_CARD=vga "$cli" displays

xrandr --output DUMMY1 --off
fails_saying "an output switched off is said to be switched off" \
  "output DUMMY1 is connected but switched off" "$cli" show --output DUMMY1
check "displays lists it as switched off and the other as it is" \
  bash -c "'$cli' displays | tee /dev/stderr | grep -q '^DUMMY1.*switched off' && '$cli' displays | grep -q '^DUMMY0 .*256 entries'"
check "apply to every output skips the switched-off one" bash -c "'$cli' reset | grep -q '^DUMMY0: loaded'"
xrandr --output DUMMY1 --auto --right-of DUMMY0

kill -STOP "$xorg_pid"
start=$(date +%s)
timeout 60 "$cli" displays >"$work/frozen" 2>&1
status=$?
kill -CONT "$xorg_pid"
check "a stopped X server: exit 1 with the reason, not a wait for ever" \
  bash -c "[ $status -eq 1 ] && grep -Eq 'the (X|display) server does not answer' '$work/frozen'"
echo "       (answered after $(($(date +%s) - start)) s)"
[ $failures -eq 0 ]

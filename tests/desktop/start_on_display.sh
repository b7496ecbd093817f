#!/usr/bin/env bash
# The real program on a real display server, started and stopped here:
# X11 (Xvfb) or Wayland (weston's headless back end, in a private runtime
# folder). It must show its window, open the profile given on its command
# line, paint, and end by itself (--self-test).
# Usage: start_on_display.sh x11|wayland RAMPOLO PROFILE
# Exits 77 (skipped) when the display server is not installed.
set -euo pipefail
kind=$1 rampolo=$2 profile=$3
. "$(dirname "$0")/servers.sh"

private_session

case $kind in
x11)
  command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null || { echo "Xvfb or xdpyinfo is not installed"; exit 77; }
  start_xvfb "$work" -screen 0 1280x1024x24 || exit 1
  export QT_QPA_PLATFORM=xcb
  ;;
wayland)
  command -v weston >/dev/null || { echo "weston is not installed"; exit 77; }
  socket=rampolo-$$
  weston --backend=headless-backend.so --use-pixman --socket="$socket" --idle-time=0 >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$work/server.log"; exit 1; }
  export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
  ;;
*)
  echo "usage: $0 x11|wayland RAMPOLO PROFILE" >&2
  exit 2
  ;;
esac

out=$(timeout 60 "$rampolo" --self-test "$profile" 2>"$work/stderr") || {
  echo "rampolo --self-test failed: $out"
  cat "$work/stderr"
  exit 1
}
echo "$out"
platform=$([ "$kind" = x11 ] && echo xcb || echo wayland)
expected="self-test: platform $platform, window shown "
[[ $out == "$expected"* ]] || { echo "expected '$expected...'"; exit 1; }
[[ $out == *"loaded $profile: red 1.44 green 1.65 blue 2.19" ]] || { echo "the sample's read-outs are missing"; exit 1; }
# Qt's own complaints about the platform would show a half-working window.
if grep -Ei "could not|failed|error" "$work/stderr"; then exit 1; fi

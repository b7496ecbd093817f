#!/usr/bin/env bash
# A real X server whose gamma ramps round-trip: Xorg with the dummy video
# driver on a free display, two outputs side by side (DUMMY0, DUMMY1).
# Usage: xorg_dummy.sh start DIR   (writes DIR/display and DIR/pid)
#        xorg_dummy.sh stop DIR    (stops the server by its process id)
set -euo pipefail
action=$1 dir=$2
case $action in
start)
  rm -rf "$dir" && mkdir -p "$dir"
  cat >"$dir/xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
    Virtual 2048 768
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
EndSection
CONF
  . "$(dirname "$0")/../desktop/servers.sh"
  start_display_server "$dir/server.out" \
    Xorg -noreset -nolisten tcp -config "$dir/xorg.conf" -logfile "$dir/xorg.log" || exit 1
  echo "$server_pid" >"$dir/pid"
  xrandr --addmode DUMMY1 1024x768
  xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0
  echo "$DISPLAY" >"$dir/display"
  xrandr | grep -w connected
  ;;
stop)
  [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac

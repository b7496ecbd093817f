#!/usr/bin/env bash
# The real program under Xvfb, on a private session bus with its own
# accessibility bus, read through AT-SPI by accessibility_tree.py.
# Usage: accessibility_tree.sh RAMPOLO PROFILE. Exits 77 (skipped) when a
# part is not installed.
set -euo pipefail
rampolo=$1 profile=$2
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
. "$here/servers.sh"
for need in Xvfb xdpyinfo dbus-run-session "$launcher"; do
  command -v "$need" >/dev/null || { echo "$need is not installed"; exit 77; }
done
# Debian's module, for Debian's interpreter: another python3 may come first on the PATH.
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }

private_session
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
start_xvfb "$work" -screen 0 1280x1024x24 || exit 1

# Inside a private session bus: the accessibility bus, the program, the reader.
dbus-run-session -- bash -c '
  set -u
  "$0" --launch-immediately >"$4/launcher.log" 2>&1 &
  launcher=$!
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$1" "$2" >"$4/rampolo.log" 2>&1 &
  app=$!
  timeout 90 /usr/bin/python3 "$3/accessibility_tree.py" "$2"
  status=$?
  kill "$app" "$launcher" 2>/dev/null
  wait 2>/dev/null
  [ $status -eq 0 ] || cat "$4/rampolo.log" "$4/launcher.log"
  exit $status
' "$launcher" "$rampolo" "$profile" "$here" "$work" || status=$?
status=${status:-0}
if [ $status -ne 0 ]; then
  echo "display $DISPLAY; Xvfb $(kill -0 "$server_pid" 2>/dev/null && echo running || echo gone):"
  cat "$work/xvfb.log"
  ls -la /tmp/.X11-unix/ /tmp/.X*-lock 2>&1 | head
fi
exit $status

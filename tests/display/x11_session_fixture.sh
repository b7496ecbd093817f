# Sourced by the shell tests that run the keeper on an X server of their
# own: a work folder, Xorg with the dummy driver (two outputs, DUMMY0 and
# DUMMY1, given monitors of one model with two serial numbers), a user's
# own configuration and runtime folders, two Argyll profiles ($work/warm.icc,
# $work/cool.icc), and check/eventually to report. Programs started in the
# background are stopped on exit by the ids in $pids (and $keeper).
# Needs $cli and $set_edid set by the sourcing script.
fixture_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
pids=()
keeper=
cleanup() {
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -f "$work/xorg/pid" ] && kill -CONT "$(cat "$work/xorg/pid")" 2>/dev/null
  "$fixture_here/xorg_dummy.sh" stop "$work/xorg"
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$fixture_here/xorg_dummy.sh" start "$work/xorg" >/dev/null || exit 1
export DISPLAY=$(cat "$work/xorg/display")
unset WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SYSTEM_BUS_ADDRESS
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
: >"$work/keep.log"

failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then echo "ok     $what"; else
    echo "FAILED $what"; sed 's/^/       /' "$work/out"; echo "       keeper's log:"; sed 's/^/       /' "$work/keep.log"
    failures=$((failures + 1)); fi
}
# eventually COMMAND...: true once COMMAND succeeds, trying for up to 30 s.
eventually() {
  for _ in $(seq 150); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  "$@"
}
loaded() { dispwin -d "$1" -V "$2" 2>&1 | grep -q 'IS loaded'; }
logged() { grep -qF -- "$1" "$work/keep.log"; }
start_keeper() {
  "$cli" keep --interval 1 2>>"$work/keep.log" &
  keeper=$!
}
stop_keeper() {
  kill "$keeper" 2>/dev/null
  wait "$keeper" 2>/dev/null
  keeper=
}

. "$fixture_here/argyll_profiles.sh"
make_test_profiles "$work" || exit 1
"$set_edid" DUMMY0 "Rampolo Test" 1001 && "$set_edid" DUMMY1 "Rampolo Test" 1002 || exit 1

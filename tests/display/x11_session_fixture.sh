# Sourced by the shell tests, benches and screenshot scripts that work on a
# real X server: Xorg with the dummy driver (xorg_dummy.sh), two outputs
# side by side, DUMMY0 and DUMMY1. Sourcing makes a work folder, $work, and
# on exit runs the commands in the array at_exit, stops what was started in
# the background by the ids in $keeper and $pids, lets the X server go on if
# a test left it stopped, stops that server if it is the script's own, and
# removes $work. Then the script picks its server:
#   on_shared_server DIR  the one ctest's xorg_dummy_start started in DIR;
#   on_own_server         one of its own, with the user's configuration and
#                         runtime folders in $work;
#   keeper_session        on_own_server, the two Argyll profiles of
#                         make_test_profiles in $work and two monitors of one
#                         model plugged in (plug_monitors).
# check and eventually report; start_keeper runs `$cli keep` into
# $work/keep.log. Uses $cli and $set_edid as the sourcing script sets them.
fixture_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
pids=()
at_exit=()
keeper=
xorg_dir= xorg_pid= own_xorg=
cleanup() {
  local step p
  for step in "${at_exit[@]}"; do eval "$step" || true; done
  [ -z "$keeper" ] || kill "$keeper" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "$xorg_pid" ] || kill -CONT "$xorg_pid" 2>/dev/null || true
  [ -z "$own_xorg" ] || "$fixture_here/xorg_dummy.sh" stop "$xorg_dir"
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# on_shared_server DIR: this shell's X server is the one whose display and
# process id xorg_dummy.sh wrote in DIR; its id is then in $xorg_pid.
on_shared_server() {
  xorg_dir=$1 xorg_pid=$(cat "$1/pid")
  export DISPLAY=$(cat "$1/display")
  unset WAYLAND_DISPLAY XDG_SESSION_TYPE
}
on_own_server() {
  own_xorg=1 xorg_dir=$work/xorg
  "$fixture_here/xorg_dummy.sh" start "$work/xorg" >/dev/null || return 1
  on_shared_server "$work/xorg"
  unset DBUS_SYSTEM_BUS_ADDRESS
  export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}
keeper_session() {
  on_own_server || return 1
  make_test_profiles "$work" || return 1
  plug_monitors 1001 1002 || return 1
  : >"$work/keep.log"
}

# argyll_profile DIR NAME GAMMAS [ROWS]: DIR/NAME.cal, a calibration of one
# gamma per channel (GAMMAS: red,green,blue) that Argyll's synthcal writes
# with ROWS rows (256 by default), and DIR/NAME.icc, iccvcgt's copy of
# Argyll's sRGB reference ($srgb) holding it; fails with a line when Argyll
# cannot.
srgb=/usr/share/color/argyll/ref/sRGB.icm
argyll_profile() {
  synthcal -t d -r "${4:-256}" -p "$3" "$1/$2" >/dev/null && iccvcgt -i "$srgb" "$1/$2.cal" "$1/$2.icc" >/dev/null ||
    { echo "could not make the test profile $2 with Argyll"; return 1; }
}
# make_test_profiles DIR: DIR/warm.icc and DIR/cool.icc (with their .cal files).
make_test_profiles() {
  argyll_profile "$1" warm 1.2,1.0,0.8 && argyll_profile "$1" cool 0.9,1.0,1.15
}
# plug_monitors SERIAL0 SERIAL1: monitors of the model "Rampolo Test" with
# these serial numbers on DUMMY0 and DUMMY1.
plug_monitors() {
  "$set_edid" DUMMY0 "Rampolo Test" "$1" && "$set_edid" DUMMY1 "Rampolo Test" "$2"
}

failures=0
# check DESCRIPTION COMMAND...: "ok" or "FAILED" with what COMMAND printed
# (and the keeper's log, when there is one), counted in $failures.
check() {
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then echo "ok     $what"; else
    echo "FAILED $what"; sed 's/^/       /' "$work/out"
    if [ -s "$work/keep.log" ]; then echo "       keeper's log:"; sed 's/^/       /' "$work/keep.log"; fi
    failures=$((failures + 1)); fi
}
# eventually COMMAND...: true once COMMAND succeeds, trying for up to 30 s.
eventually() {
  for _ in $(seq 150); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  "$@"
}
loaded() { dispwin -d "$1" -V "$2" 2>&1 | grep -q 'IS loaded'; } # loaded SCREEN PROFILE: dispwin -V says so
logged() { grep -qF -- "$1" "$work/keep.log"; }
start_keeper() {
  "$cli" keep --interval 1 2>>"$work/keep.log" &
  keeper=$!
}
stop_keeper() {
  kill "$keeper" 2>/dev/null || true
  wait "$keeper" 2>/dev/null || true
  keeper=
}

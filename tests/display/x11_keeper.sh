#!/usr/bin/env bash
# `rampolo-cli keep` on a real X server of its own (Xorg with the dummy
# driver, two outputs given monitors of one model with two serial numbers),
# with Argyll's dispwin as the referee and as the other program that takes
# the calibration away; logind's resume from a stand-in on a private system
# bus. Waits are generous (a busy machine must not fail this); how fast the
# keeper acts is measured in bench/keeper_cost.sh.
# Usage: x11_keeper.sh RAMPOLO_CLI SET_EDID LOGIND_STAND_IN
set -uo pipefail
cli=$1 set_edid=$2 logind=$3
. "$(dirname "$0")/x11_session_fixture.sh"
keeper_session || exit 1
. "$fixture_here/colord_bus.sh"
private_system_bus "$work" system_bus_socket
export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
"$logind" >"$work/logind.out" 2>&1 &
pids+=($!)
logind_pid=$!

# No user service manager runs here: keep --install starts the keeper now
# itself, detached (a session of its own), as the program itself.
"$cli" keep --install >"$work/install" 2>&1
status=$?
started=$(sed -n 's/^no user service manager runs here now: started the keeper now (process \([0-9]*\),.*/\1/p' "$work/install")
[ -z "$started" ] || pids+=("$started")
check "keep --install writes a user unit and an autostart entry that systemd and desktop-file-validate take" \
  bash -c "[ $status -eq 0 ] && systemd-analyze verify '$XDG_CONFIG_HOME/systemd/user/rampolo-keep.service' &&
    desktop-file-validate '$XDG_CONFIG_HOME/autostart/rampolo-keep.desktop' &&
    grep -qx 'ExecStart=\"$(readlink -f "$cli")\" keep' '$XDG_CONFIG_HOME/systemd/user/rampolo-keep.service'"
check "... and, no user service manager running, starts the keeper now, detached, and says so" \
  bash -c "[ -n '$started' ] && grep -qx 'no user service manager runs here now: started the keeper now (process $started, its lines in $XDG_RUNTIME_DIR/rampolo-keep.log); at the next login the unit starts it where systemd runs the session, else the autostart entry' '$work/install' &&
    [ \"\$(ps -o sid= -p $started | tr -d ' ')\" = $started ] && [ \"\$(readlink /proc/$started/exe)\" = '$(readlink -f "$cli")' ]"
check "... which keeps: a second keeper is refused, naming it" \
  bash -c "timeout 20 '$cli' keep 2>&1 | grep -q 'process $started already keeps the calibration loaded'"
check "... and writes its lines where it said" \
  eventually grep -q "keeping every connected output" "$XDG_RUNTIME_DIR/rampolo-keep.log"
"$cli" keep --uninstall >"$work/uninstall" 2>&1
status=$?
check "keep --uninstall stops the keeper that runs and removes both" \
  bash -c "[ $status -eq 0 ] && grep -qx 'stopped the running keeper (process $started)' '$work/uninstall' &&
    ! ps -o stat= -p '$started' | grep -qv Z &&
    ! ls '$XDG_CONFIG_HOME/systemd/user/rampolo-keep.service' '$XDG_CONFIG_HOME/autostart/rampolo-keep.desktop' 2>/dev/null"
start_keeper
eventually logged "keeping every connected output" >/dev/null
"$cli" keep --install >"$work/install" 2>&1
check "a keeper already running is said, and none other started" \
  grep -qx "no user service manager runs here now: process $keeper already keeps the calibration loaded; at the next login the unit starts it where systemd runs the session, else the autostart entry" "$work/install"
"$cli" keep --uninstall >"$work/uninstall" 2>&1
status=$?
wait "$keeper"
ended=$?
check "keep --uninstall stops a keeper started by hand (it ends with status 0)" \
  bash -c "[ $status -eq 0 ] && [ $ended -eq 0 ] && grep -qx 'stopped the running keeper (process $keeper)' '$work/uninstall'"
keeper=
check "... and a second time says there was nothing to remove" \
  bash -c "'$cli' keep --uninstall | grep -qx 'the keeper was not set to start at login: nothing to remove'"

check "assign records the profile for the monitor on DUMMY0" "$cli" assign "$work/warm.icc" --output DUMMY0
check "... and another for its twin on DUMMY1" "$cli" assign "$work/cool.icc" --output DUMMY1
check "displays names the monitor beside the output" bash -c "'$cli' displays | grep -q '^DUMMY0 (Rampolo Test) '"

: >"$work/keep.log"
start_keeper
check "at start each output gets its monitor's calibration (dispwin -V)" \
  eventually bash -c "dispwin -d 1 -V '$work/warm.icc' 2>&1 | grep -q 'IS loaded' && dispwin -d 2 -V '$work/cool.icc' 2>&1 | grep -q 'IS loaded'"
"$cli" keep >"$work/second" 2>&1
status=$?
check "a second keeper refuses with status 1, naming the first" \
  bash -c "[ $status -eq 1 ] && grep -q 'process $keeper already keeps the calibration loaded' '$work/second'"

check "reset by hand while it keeps says that the keeper will load the calibration again" \
  bash -c "'$cli' reset --output DUMMY0 | grep -qx 'rampolo-cli keep (process $keeper) keeps each monitor.s assigned profile loaded and loads it again at its next check'"
check "... which it does" eventually loaded 1 "$work/warm.icc"

dispwin -d 1 -c >/dev/null 2>&1
check "dispwin -c on DUMMY0 is put back" eventually loaded 1 "$work/warm.icc"
check "... and said with what was found" logged "DUMMY0 (Rampolo Test): linear (the calibration is not loaded): loaded the calibration, read back identical"

xrandr --output DUMMY1 --off
sleep 1
xrandr --output DUMMY1 --auto --right-of DUMMY0
dispwin -d 2 -c >/dev/null 2>&1
check "DUMMY1 switched off and on again keeps its calibration" eventually loaded 2 "$work/cool.icc"

plug_monitors 1002 1001
check "the monitors swapped ports: each calibration followed its monitor" \
  eventually bash -c "dispwin -d 1 -V '$work/cool.icc' 2>&1 | grep -q 'IS loaded' && dispwin -d 2 -V '$work/warm.icc' 2>&1 | grep -q 'IS loaded'"
plug_monitors 1001 1002
eventually loaded 1 "$work/warm.icc"

# The warm calibration scaled by a black body's factors at 4000 K (red 1,
# green 0.828, blue 0.648), as a night-light tool scales it.
"$cli" export --format cal "$work/warm.icc" "$work/warm-export.cal" &&
  awk '/^BEGIN_DATA$/ { on = 1; print; next } /^END_DATA$/ { on = 0 } on { printf "%s %.7f %.7f %.7f\n", $1, $2, $3 * 0.828, $4 * 0.648; next } { print }' \
    "$work/warm-export.cal" >"$work/night.cal"
dispwin -d 1 "$work/night.cal" >/dev/null 2>&1
check "a night light over the calibration is reported" eventually logged ": left alone: a night-light tool scales the calibration"
sleep 3
check "... and left alone" loaded 1 "$work/night.cal"

lines=$(wc -l <"$work/keep.log")
(while :; do dispwin -d 2 -c >/dev/null 2>&1; sleep 0.1; done) &
fighter=$!
check "a program that overwrites every 100 ms is not fought" eventually logged "not fighting it, leaving it for 60 s"
kill "$fighter"
wait "$fighter" 2>/dev/null
check "... the keeper says so once, not at every overwrite" \
  bash -c "[ \$(tail -n +$((lines + 1)) '$work/keep.log' | grep -c 'DUMMY1 (Rampolo Test): linear') -le 6 ]"

kill -USR1 "$logind_pid"
check "a resume from logind makes it check at once" eventually logged "resumed from suspend: checking every output"

start=$(date +%s%N)
kill -TERM "$keeper"
wait "$keeper"
status=$?
keeper=
check "SIGTERM ends it with status 0, ramps left as loaded" \
  bash -c "[ $status -eq 0 ] && dispwin -d 1 -V '$work/night.cal' 2>&1 | grep -q 'IS loaded'"
echo "       (ended $((($(date +%s%N) - start) / 1000000)) ms after SIGTERM)"

# A keeper that checks once an hour: only what it is told makes it check
# sooner. logind's Unlock counts for this session only (the stand-in's
# session 1; SIGHUP has it announce session 2's); SIGUSR1 asks for a check.
not() { ! "$@"; }
dispwin -d 1 -c >/dev/null 2>&1
"$cli" keep --interval 3600 2>>"$work/keep.log" &
keeper=$!
check "a keeper checking once an hour loads the calibration at its start" eventually loaded 1 "$work/warm.icc"
dispwin -d 1 -c >/dev/null 2>&1
kill -HUP "$logind_pid"
sleep 2
check "another session's unlock makes it check nothing" \
  bash -c "! grep -q 'unlocked' '$work/keep.log' && ! dispwin -d 1 -V '$work/warm.icc' 2>&1 | grep -q 'IS loaded'"
kill -USR2 "$logind_pid"
check "this session's unlock makes it check at once" eventually logged "this session was unlocked: checking every output"
check "... and put the calibration back" eventually loaded 1 "$work/warm.icc"
dispwin -d 1 -c >/dev/null 2>&1
check "... which stays away until it is asked" not loaded 1 "$work/warm.icc"
kill -USR1 "$keeper"
check "SIGUSR1 asks it for a check now" eventually logged "asked for a check (SIGUSR1): checking every output"
check "... which puts the calibration back" eventually loaded 1 "$work/warm.icc"
stop_keeper

start_keeper
eventually logged "stopped by SIGTERM" >/dev/null
sleep 1
"$fixture_here/xorg_dummy.sh" stop "$work/xorg"
for _ in $(seq 150); do kill -0 "$keeper" 2>/dev/null || break; sleep 0.2; done
wait "$keeper"
status=$?
keeper=
check "the X server killed: status 1 with the reason" \
  bash -c "[ $status -eq 1 ] && tail -n 1 '$work/keep.log' | grep -q 'the X server went away'"
[ $failures -eq 0 ]

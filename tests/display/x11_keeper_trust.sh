#!/usr/bin/env bash
# What the keeper does where it meets the rest of a desktop, on a real X
# server of its own: what it publishes for colour-managed programs (and that
# it never reads that back as somebody's assignment), giving way to Argyll
# measuring, leaving gammastep's night light alone, outputs switched off and
# on, and an X server stopped and continued. Argyll's dispwin and
# rampolo-cli verify are the referees.
# Usage: x11_keeper_trust.sh RAMPOLO_CLI SET_EDID OUTPUT_PROPERTY
set -uo pipefail
cli=$1 set_edid=$2
export output_property=$3
. "$(dirname "$0")/x11_session_fixture.sh"
keeper_session || exit 1

# A profile's bytes as the decimal list X tools print them.
bytes_of() { od -An -tu1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
root_profile() { # root_profile NAME: its bytes, or nothing
  xprop -root -notype "$1" 2>/dev/null | sed -n 's/^[^=]*= //p' | tr -d ',' | tr -s ' '
}
output_profile() { "$output_property" "$1" _ICC_PROFILE; } # its _ICC_PROFILE bytes, or nothing
publishes() { # publishes OUTPUT ROOT_NAME FILE
  [ "$(output_profile "$1")" = "$(bytes_of "$3")" ] && [ "$(root_profile "$2")" = "$(bytes_of "$3")" ]
}
publishes_nothing() { # publishes_nothing OUTPUT ROOT_NAME
  [ -z "$(output_profile "$1")" ] && [ -z "$(root_profile "$2")" ]
}
verdict() { "$cli" verify "$2" --output "$1" 2>&1 | head -n 1; }

"$cli" assign "$work/warm.icc" --output DUMMY0 >/dev/null && "$cli" assign "$work/cool.icc" --output DUMMY1 >/dev/null
start_keeper
check "publishes each kept profile on its output and the root window" \
  eventually bash -c "$(declare -f bytes_of root_profile output_profile publishes); publishes DUMMY0 _ICC_PROFILE '$work/warm.icc' && publishes DUMMY1 _ICC_PROFILE_1 '$work/cool.icc'"

plug_monitors 1002 1001
check "after the monitors swap ports, what is published follows them" \
  eventually bash -c "$(declare -f bytes_of root_profile output_profile publishes); publishes DUMMY0 _ICC_PROFILE '$work/cool.icc' && publishes DUMMY1 _ICC_PROFILE_1 '$work/warm.icc'"
eventually loaded 2 "$work/warm.icc"

"$set_edid" DUMMY1 "Third Monitor" 7
check "a monitor nobody assigned, plugged into that port, is not left the last one's calibration" \
  eventually bash -c "grep -qF 'DUMMY1 (Third Monitor): no profile assigned: the calibration kept here before is taken back, linear ramp loaded' '$work/keep.log' &&
    grep -qF 'DUMMY1: the monitor Rampolo Test (serial 1001) is no longer on it: another monitor is' '$work/keep.log' &&
    '$cli' verify '$work/warm.icc' --output DUMMY1 | grep -q '^DUMMY1: linear'"
check "... nothing is published for it, and displays finds no profile there" \
  bash -c "$(declare -f root_profile output_profile publishes_nothing); publishes_nothing DUMMY1 _ICC_PROFILE_1 &&
    '$cli' displays | grep -q '^DUMMY1 (Third Monitor) .*profile: none'"
dispwin -d 2 -c >/dev/null 2>&1
sleep 3
check "... and a linear ramp set there stays linear" bash -c "'$cli' verify '$work/warm.icc' --output DUMMY1 | grep -q '^DUMMY1: linear'"

"$cli" assign --remove --output DUMMY0 >/dev/null
check "assign --remove: the publication goes, the calibration is taken back and not kept from the property" \
  eventually bash -c "$(declare -f root_profile output_profile publishes_nothing); publishes_nothing DUMMY0 _ICC_PROFILE &&
    grep -qF 'DUMMY0 (Rampolo Test): no profile assigned: the calibration kept here before is taken back' '$work/keep.log' &&
    '$cli' verify '$work/cool.icc' --output DUMMY0 | grep -q '^DUMMY0: linear'"
dispwin -d 1 -c >/dev/null 2>&1
sleep 3
check "... so a linear ramp set there stays linear" bash -c "'$cli' verify '$work/cool.icc' --output DUMMY0 | grep -q '^DUMMY0: linear'"

plug_monitors 1001 1002
"$cli" assign "$work/warm.icc" --output DUMMY0 >/dev/null
eventually loaded 1 "$work/warm.icc"
stop_keeper
check "at its end the keeper takes back what it published, and only that" \
  bash -c "! xprop -root | grep -q '_ICC_PROFILE' && [ -z \"\$(xrandr --props | grep _ICC_PROFILE)\" ]"

# Measuring: dispwin showing patches through a linear ramp, as a
# calibration run does. Sampled every half second, the ramp must never be
# the calibration while it runs.
start_keeper
eventually loaded 1 "$work/warm.icc"
dispwin -d 1 -n -C 0.5,0.5,0.5 -C 0.2,0.2,0.2 -C 0.8,0.8,0.8 -C 0.1,0.1,0.1 </dev/null >/dev/null 2>&1 &
measuring=$!
pids+=("$measuring")
sleep 1.5
: >"$work/samples"
for _ in $(seq 8); do verdict DUMMY0 "$work/warm.icc" >>"$work/samples"; sleep 0.5; done
wait "$measuring" 2>/dev/null
check "while dispwin measures, the calibration is not put back (8 samples)" \
  bash -c "! grep -q 'identical' '$work/samples' && grep -qF 'dispwin is measuring the screen: no calibration is loaded until it ends' '$work/keep.log'"
check "... and once it has ended, it is loaded again" \
  bash -c "grep -qF 'dispwin has ended: checking every output' '$work/keep.log' || sleep 3; $(declare -f loaded eventually); eventually loaded 1 '$work/warm.icc'"

# A measuring program of another X display (another seat, a test server)
# is not this keeper's to give way to; the same on this display is. (The
# session's programs are looked at when there is something to load.)
(DISPLAY=:999 exec -a dispcal sleep 8) &
pids+=($!)
sleep 1
dispwin -d 1 -c >/dev/null 2>&1
check "a measuring program on another X display is not given way to" \
  bash -c "$(declare -f loaded eventually); eventually loaded 1 '$work/warm.icc' && [ \$(grep -c 'dispcal is measuring' '$work/keep.log') -eq 0 ]"
(exec -a dispcal sleep 6) &
pids+=($!)
sleep 1
dispwin -d 1 -c >/dev/null 2>&1
sleep 3
check "... one on this display is" bash -c "grep -qF 'dispcal is measuring the screen: no calibration is loaded until it ends' '$work/keep.log' &&
  '$cli' verify '$work/warm.icc' --output DUMMY0 | grep -q '^DUMMY0: linear'"
check "... until it ends" eventually loaded 1 "$work/warm.icc"

# A desktop's calibration program holds the display through colord (its
# ProfilingInhibitors) while it measures: colord on a private system bus,
# the hold taken by a small python3-dbus client for as long as it runs.
if [ -x /usr/libexec/colord ] && command -v busctl >/dev/null; then
  stop_keeper
  . "$fixture_here/colord_bus.sh"
  start_colord "$work" || exit 1
  device=$(colord_call /org/freedesktop/ColorManager org.freedesktop.ColorManager CreateDevice 'ssa{ss}' \
    "xrandr-trust-$$-$RANDOM" normal 2 XRANDR_name DUMMY0 Kind display)
  start_keeper
  eventually loaded 1 "$work/warm.icc"
  /usr/bin/python3 -c '
import sys, time, dbus
device = dbus.SystemBus().get_object("org.freedesktop.ColorManager", sys.argv[1])
dbus.Interface(device, "org.freedesktop.ColorManager.Device").ProfilingInhibit()
print("held", flush=True)
time.sleep(600)' "$device" >"$work/inhibitor" 2>&1 &
  inhibitor=$!
  pids+=("$inhibitor")
  eventually grep -q held "$work/inhibitor"
  dispwin -d 1 -c >/dev/null 2>&1
  sleep 3
  check "a profiling program holding the display through colord is given way to: the linear ramp it measures through stays" \
    bash -c "grep -qF \"a profiling program (colord's xrandr-trust\" '$work/keep.log' &&
      '$cli' verify '$work/warm.icc' --output DUMMY0 | grep -q '^DUMMY0: linear'"
  kill "$inhibitor"
  check "... and when it lets go, the calibration is loaded again" eventually loaded 1 "$work/warm.icc"
  stop_keeper
  unset DBUS_SYSTEM_BUS_ADDRESS
  start_keeper
fi

# Night lights: gammastep's one-shot temperatures over the calibration,
# across the range such tools use.
for kelvin in 1000 1500 3400 6300 6450; do
  gammastep -m randr:crtc=0 -O "$kelvin" >/dev/null 2>&1
  before=$(grep -c 'DUMMY0 (Rampolo Test): .*loaded the calibration' "$work/keep.log")
  sleep 3
  after=$(grep -c 'DUMMY0 (Rampolo Test): .*loaded the calibration' "$work/keep.log")
  check "gammastep at $kelvin K over the calibration is left alone" \
    bash -c "[ $before -eq $after ] && '$cli' verify '$work/warm.icc' --output DUMMY0 | grep -q '^DUMMY0: night light'"
  "$cli" apply "$work/warm.icc" --output DUMMY0 >/dev/null 2>&1
done
stop_keeper

# gammastep running on when the keeper starts, having found a linear ramp
# (a race at login): by night its warmed linear ramp, by day the linear
# ramp it puts back every few seconds. Local midnight and noon are where
# the sun is now at those longitudes.
hour=$(date -u +%H)
lon() { local l=$(((($1 - 10#$hour) * 15 + 540) % 360 - 180)); echo "$l"; }
for period in night day; do
  [ $period = night ] && at=$(lon 0) || at=$(lon 12)
  "$cli" reset >/dev/null 2>&1
  gammastep -m randr -l "0:$at" -t 6500:3400 -r >/dev/null 2>&1 &
  tool=$!
  pids+=("$tool")
  sleep 3
  : >"$work/keep.log"
  start_keeper
  sleep 1
  : >"$work/samples"
  for _ in $(seq 24); do verdict DUMMY0 "$work/warm.icc" | cut -d' ' -f2-3 >>"$work/samples"; sleep 0.5; done
  loads=$(grep -c 'DUMMY0 (Rampolo Test): .*loaded the calibration' "$work/keep.log")
  changes=$(uniq "$work/samples" | wc -l)
  if [ $period = night ]; then
    check "gammastep started before the calibration, by night: left to it, never reloaded over" \
      bash -c "[ $loads -eq 0 ] && [ $changes -eq 1 ] && grep -q 'over a linear ramp: the calibration is not in it: left to the night-light tool (gammastep)' '$work/keep.log'"
  else
    check "... by day: loaded once, then left to it: the screen does not alternate" \
      bash -c "[ $loads -le 1 ] && [ $changes -le 3 ] && grep -qF 'left to gammastep, a night-light tool that puts back a ramp of its own without the calibration' '$work/keep.log'"
  fi
  stop_keeper
  kill "$tool" 2>/dev/null
  wait "$tool" 2>/dev/null
done

# Outputs switched off and on again, six times within a minute.
"$cli" assign "$work/cool.icc" --output DUMMY1 >/dev/null
: >"$work/keep.log"
start_keeper
eventually loaded 2 "$work/cool.icc"
for _ in $(seq 6); do
  xrandr --output DUMMY1 --off
  sleep 1
  xrandr --output DUMMY1 --auto --right-of DUMMY0
  sleep 2
done
check "switching an output off and on six times is no overwrite: never backed off, calibration back" \
  bash -c "$(declare -f loaded eventually); ! grep -q 'not fighting it' '$work/keep.log' && eventually loaded 2 '$work/cool.icc'"

# The X server stopped for 7 s and continued.
kill -STOP "$xorg_pid"
sleep 7
kill -CONT "$xorg_pid"
check "a stopped X server is waited for: the keeper runs on and says when it answers again" \
  eventually bash -c "kill -0 $keeper && grep -qF 'the X server does not answer: waiting for it to answer again' '$work/keep.log' &&
    grep -q 'the display server answers again after about' '$work/keep.log'"
dispwin -d 1 -c >/dev/null 2>&1
check "... and keeps as before" eventually loaded 1 "$work/warm.icc"
stop_keeper

kill -STOP "$xorg_pid"
: >"$work/keep.log"
start_keeper
sleep 7
kill -CONT "$xorg_pid"
check "a keeper started while the X server is stopped waits for it, then keeps" \
  bash -c "$(declare -f loaded eventually); kill -0 $keeper && { dispwin -d 1 -c >/dev/null 2>&1; eventually loaded 1 '$work/warm.icc'; }"
[ $failures -eq 0 ]

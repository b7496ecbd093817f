#!/usr/bin/env bash
# `rampolo-cli keep` built for Windows, under Wine, on an X server of its own
# (Xorg with the dummy driver). Wine's GDI gamma ramp is the X screen's
# VidMode ramp, which Wine keeps to 8 bits; both of Wine's displays would
# share that one ramp, so the second output is switched off and Wine lists
# DISPLAY1 alone. Run by scripts/windows-check.sh with WINEPREFIX set and no
# other Wine program running; it leaves the prefix's server running on this
# X server for the caller to stop. Waits are generous: a busy machine must
# not fail this.
# Usage: wine_keeper.sh RAMPOLO_CLI_EXE WINDOWS_BROADCAST_EXE MEASURING_STAND_IN_EXE
set -uo pipefail
exe=$1 broadcast=$2 measuring=$3
here=$(cd "$(dirname "$0")" && pwd)
profile=$here/../../res/samples/Bluish.icc
work=$(mktemp -d)
keeper=
cleanup() {
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  wait 2>/dev/null
  wine_off_xorg "$work/xorg"
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/wine_on_xorg.sh"
wine_on_xorg "$work/xorg" || exit 1

failures=0
log=$work/keep.log
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then echo "ok     keeper under Wine: $what"; else
    echo "FAILED keeper under Wine: $what"; sed 's/^/       /' "$work/out"
    echo "       keeper's log:"; sed 's/^/       /' "$log"
    failures=$((failures + 1)); fi
}
# eventually COMMAND...: true once COMMAND succeeds, trying for up to a minute.
eventually() {
  for _ in $(seq 120); do "$@" >/dev/null 2>&1 && return 0; sleep 0.5; done
  "$@"
}
logged() { grep -qF -- "$1" "$log"; }
# restored N: the keeper has loaded the calibration N times, each read back
# as Wine's GDI holds it.
restored() { [ "$(grep -cF 'DISPLAY1 (Generic Non-PnP Monitor): linear (the calibration is not loaded): loaded the calibration, read back within 1/255 (held to 8 bits)' "$log")" -ge "$1" ]; }
verified() { wine "$exe" verify "$profile" --output DISPLAY1; }
start_keeper() { # start_keeper LOG ARGUMENTS...
  log=$1
  shift
  wine "$exe" keep "$@" 2>"$log" &
  keeper=$!
  eventually logged "DISPLAY1 (Generic Non-PnP Monitor): keeps " || return 1
}
# ended: waits up to a minute for the keeper to end, its status then in
# $status (137 when it did not end and was killed).
ended() {
  for _ in $(seq 120); do kill -0 "$keeper" 2>/dev/null || break; sleep 0.5; done
  kill -0 "$keeper" 2>/dev/null && kill -KILL "$keeper"
  wait "$keeper"
  status=$?
  keeper=
}
# stopped STATUS BY: the keeper ended with status 0 and said what stopped it.
stopped() { [ "$1" -eq 0 ] && tail -n 1 "$log" | grep -qF "stopped by $2; the ramps stay as loaded"; }

wine "$exe" reset --output DISPLAY1 >/dev/null
check "assign records the profile for DISPLAY1's monitor in %APPDATA%\\rampolo" \
  bash -c "wine '$exe' assign '$profile' --output DISPLAY1 &&
           grep -q Bluish.icc '$WINEPREFIX'/drive_c/users/*/AppData/Roaming/rampolo/assignments.json"

start_keeper "$work/keep.log" --interval 0.2
check "at start it loads the calibration and says Wine's GDI held it to 8 bits" eventually restored 1
wine "$exe" keep >"$work/second" 2>&1
status=$?
pid=$(grep -o 'process [0-9]* already keeps' "$work/second" | cut -d' ' -f2)
check "a second keeper refuses with status 1, naming the first's process" \
  bash -c "[ $status -eq 1 ] && [ -n '$pid' ]"
wine "$exe" reset --output DISPLAY1 >/dev/null
check "a reset through rampolo-cli.exe is put back" eventually restored 2
check "... and verify finds the calibration loaded" eventually verified
# Argyll measuring (its dispcal.exe, by name among this session's
# processes, looked for when there is something to load): no calibration is
# put back while it runs, and it is once it has ended.
cp "$measuring" "$work/dispcal.exe"
wine "$work/dispcal.exe" 10 </dev/null >/dev/null 2>&1 &
dispcal=$!
sleep 2
wine "$exe" reset --output DISPLAY1 >/dev/null
check "while Argyll's dispcal runs, the keeper gives way" \
  eventually logged "dispcal is measuring the screen: no calibration is loaded until it ends"
check "... a reset made meanwhile stays" bash -c "! wine '$exe' verify '$profile' --output DISPLAY1"
wait "$dispcal"
check "... and once it has ended, the calibration is loaded again" eventually verified
check "... saying so" logged "dispcal has ended: checking every output"
wine taskkill /PID "$pid" >/dev/null 2>&1
ended
check "taskkill /PID ends it with status 0" stopped "$status" "a request to close it (WM_CLOSE)"
check "... the ramps left as loaded" verified

# With an interval no check reaches, only the messages Windows broadcasts
# make it look.
start_keeper "$work/events.log" --interval 600
wine "$exe" reset --output DISPLAY1 >/dev/null
wine "$broadcast" display-change
check "WM_DISPLAYCHANGE makes it check: the reset put back" eventually restored 1
wine "$exe" reset --output DISPLAY1 >/dev/null
wine "$broadcast" resume
check "a resume (WM_POWERBROADCAST) is said" eventually logged "resumed from suspend: checking every output"
check "... and the reset put back" eventually restored 2
# What Ctrl-C in its terminal sends: Wine makes SIGINT the console's CTRL_C_EVENT.
kill -INT "$keeper"
ended
check "Ctrl-C ends it with status 0" stopped "$status" "Ctrl-C"
check "... the ramps left as loaded" verified

# Rampolo's night light: set while a keeper runs, which is asked through its
# window to take it at once and fades to it over a minute.
start_keeper "$work/night.log" --interval 0.5
wine "$exe" night 3400 >"$work/night.out" 2>&1
check "night 3400 is kept in %APPDATA%\\rampolo and the running keeper asked to take it" \
  bash -c "grep -qF 'takes it now' '$work/night.out' &&
           grep -q 3400 '$WINEPREFIX'/drive_c/users/*/AppData/Roaming/rampolo/night-light.json"
check "... the keeper fades DISPLAY1 to it over a minute" \
  eventually logged "DISPLAY1 (Generic Non-PnP Monitor): night light: from 6500 K to 3400 K over a minute"
night_shown() { wine "$exe" night | grep -qF "DISPLAY1 (Generic Non-PnP Monitor): the calibration with Rampolo's night light at 3400 K"; }
night_verified() { wine "$exe" verify "$profile" --output DISPLAY1 | grep -qF "the calibration with Rampolo's night light at 3400 K"; }
# over_a_minute COMMAND...: eventually, for a fade's minute and a busy machine's more.
over_a_minute() {
  for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.5; done
  "$@"
}
check "... and then holds the calibration with Rampolo's night light at 3400 K, as night says" over_a_minute night_shown
check "... verify says the same, with status 0: the calibration is loaded" night_verified
wine "$exe" reset --output DISPLAY1 >/dev/null
check "... a reset is put back with the night light in it" \
  eventually logged "loaded the calibration with Rampolo's night light at 3400 K"
pid=$(wine "$exe" keep 2>&1 | grep -o 'process [0-9]* already keeps' | cut -d' ' -f2)
wine taskkill /PID "$pid" >/dev/null 2>&1
ended
check "at the keeper's end the night light is taken off, the calibration left loaded" \
  bash -c "grep -qF 'the night light taken off as the keeper ends' '$log' && wine '$exe' verify '$profile' --output DISPLAY1"
wine "$exe" night off >/dev/null

# At login: the Startup folder's shortcut, opened now as login opens it.
# Wine gives the keeper it starts this program's standard error, not a
# console of its own: its log goes to the same file.
log=$work/installed.log
wine "$exe" keep --install >"$work/install.out" 2>"$log"
status=$?
startup=("$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/[Ss]tart[Uu]p)
check "keep --install writes the shortcut in the Startup folder and starts the keeper through it" \
  bash -c "[ $status -eq 0 ] && grep -qF 'Rampolo calibration keeper.lnk' '$work/install.out' &&
           grep -q '^started the keeper through it' '$work/install.out' &&
           [ -f '${startup[0]}/Rampolo calibration keeper.lnk' ]"
# Waiting for its first line, so that the keep below cannot start first.
check "... the keeper it started runs" eventually logged "DISPLAY1 (Generic Non-PnP Monitor): keeps "
pid=$(wine "$exe" keep 2>&1 | grep -o 'process [0-9]* already keeps' | cut -d' ' -f2)
wine "$exe" keep --uninstall >"$work/uninstall.out" 2>&1
status=$?
check "keep --uninstall stops it and removes the shortcut" \
  bash -c "[ $status -eq 0 ] && grep -qF 'stopped the keeper (process $pid)' '$work/uninstall.out' &&
           grep -qF 'removed ' '$work/uninstall.out' && ! [ -e '${startup[0]}/Rampolo calibration keeper.lnk' ] &&
           tail -n 1 '$log' | grep -qF 'stopped by a request to close it (WM_CLOSE)'"
[ $failures -eq 0 ]

#!/usr/bin/env bash
# The desktop program built for Windows, under Wine on an X server of its own
# (Xorg with the dummy driver), used from outside as a person would: keys
# through the X server, Wine's own file dialogs, the message boxes' texts
# copied with Ctrl+C (as Windows' boxes allow) and read from the clipboard,
# screenshots taken with import. Then the installer, silently: its files,
# Start-menu entry and registry keys, the installed program, the uninstaller.
# Run by scripts/windows-check.sh with WINEPREFIX set; leaves the prefix's
# server running on this X server for the caller to stop.
# Usage: wine_desktop.sh BUILD_WINDOWS_DIR LINUX_RAMPOLO_CLI [SCREENSHOT_DIR]
set -uo pipefail
out=$1 linux_cli=$2 shots=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$out/rampolo.exe
setup=$(ls "$out"/rampolo-*-setup.exe)
work=$(mktemp -d)
cleanup() {
  wine_off_xorg "$work/xorg"
  rm -rf "$work" "${calibration:-}"
}
trap cleanup EXIT
source "$here/../display/wine_on_xorg.sh"
wine_on_xorg "$work/xorg" || exit 1

failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then echo "ok     desktop program under Wine: $what"; else
    echo "FAILED desktop program under Wine: $what"; sed 's/^/       /' "$work/out"
    failures=$((failures + 1)); fi
}
win() { winepath -w "$1" 2>/dev/null; }
# window TITLE: the id of the visible window whose title starts with TITLE,
# waiting up to a minute for it.
window() {
  local id
  for _ in $(seq 120); do
    id=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | tail -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  echo "no window titled '$1...'; windows shown:" >&2
  xdotool search --onlyvisible --name . getwindowname %@ >&2 2>/dev/null
  return 1
}
gone() { # gone TITLE: true once no visible window's title starts with TITLE
  for _ in $(seq 60); do
    xdotool search --onlyvisible --name "^$1" >/dev/null 2>&1 || return 0
    sleep 0.5
  done
  return 1
}
keys() { # keys WINDOW KEY...: the keys pressed with WINDOW active
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
  sleep 0.3
  shift
  xdotool key --delay 80 "$@"
}
typed() { # typed WINDOW TEXT: TEXT typed over what WINDOW's focused field holds
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
  sleep 0.3
  xdotool key End shift+Home
  xdotool type --delay 30 "$2"
}
shot() { # shot WINDOW NAME: a screenshot of WINDOW as NAME.png
  sleep 1
  import -window "$1" "$work/$2.png" && [ -s "$work/$2.png" ] || return 1
  [ -z "$shots" ] || cp "$work/$2.png" "$shots/$2.png"
}
# box_text TITLE: the message box's caption and text, as Windows copies them.
box_text() {
  local box
  box=$(window "$1") || return 1
  printf '' | xclip -selection clipboard
  keys "$box" ctrl+c
  sleep 0.5
  xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}
users=$(echo "$WINEPREFIX"/drive_c/users/*/AppData | head -n 1)
instdir=$users/Local/Programs/Rampolo
startmenu="$users/Roaming/Microsoft/Windows/Start Menu/Programs"
# Wine spells the Startup folder "StartUp".
keeper_shortcut() { find "$startmenu" -iname 'Rampolo calibration keeper.lnk' | grep .; }
main_title="Rampolo - Extract and display"
started=
start_program() { # start_program ARGUMENTS...: rampolo.exe, its main window in $main
  wine "$exe" "$@" >"$work/program.log" 2>&1 &
  started=$!
  main=$(window "$main_title")
}
close_program() {
  keys "$main" alt+l
  for _ in $(seq 60); do kill -0 "$started" 2>/dev/null || break; sleep 0.5; done
  kill "$started" 2>/dev/null
  wait "$started" 2>/dev/null
  started=
}

bluish=$root/res/samples/Bluish.icc
cp "$bluish" "$work/Bluish.icc"
# The profile the screenshots show, in a folder that names nothing of this machine.
calibration=$WINEPREFIX/drive_c/Calibration
mkdir -p "$calibration" && cp "$bluish" "$calibration/Bluish.icc"
other=$(find "$root/../shared/profiles" -name '*.ic[cm]' -size +2k 2>/dev/null | sort | while read -r p; do
  "$linux_cli" show "$p" >/dev/null 2>&1 && [ "$(basename "$p")" != Bluish.icc ] && { echo "$p"; break; }; done)
[ -n "$other" ] || other=$bluish
cp "$other" "$work/Second.icc"
head -c 300 "$bluish" >"$work/Damaged.icc"
cp /usr/share/color/icc/colord/sRGB.icc "$work/Without.icc"
"$linux_cli" export "$work/Bluish.icc" "$work/linux-bluish.csv" >/dev/null
"$linux_cli" export "$work/Second.icc" "$work/linux-second.csv" >/dev/null

# export_to WINDOWS_PATH: Export Data, the file typed into Wine's save dialog,
# the success box read and closed, then the folder the shell opened (Wine's
# Explorer, its window titled with the folder's name) closed.
export_to() {
  keys "$main" alt+e
  local dialog
  dialog=$(window "Select file for exporting VCGT values") || return 1
  sleep 1
  typed "$dialog" "$1"
  keys "$dialog" Return
  box_text "VCGT" >"$work/box" || return 1
  grep -qF "The VCGT values have been succesfully exported." "$work/box" || { cat "$work/box"; return 1; }
  keys "$(window VCGT)" Return
  gone VCGT || return 1
  local folder
  folder=$(window "$(basename "$work")") || { echo "the shell did not open the export's folder"; return 1; }
  keys "$folder" alt+F4
  gone "$(basename "$work")"
}

opened_at_start() {
  export_to "$(win "$work")\\from-windows.csv" && cmp "$work/linux-bluish.csv" "$work/from-windows.csv"
}
selected() {
  keys "$main" alt+s
  local dialog
  dialog=$(window "Select Color Profile File") || return 1
  sleep 1
  typed "$dialog" "$(win "$work/Second.icc")"
  keys "$dialog" Return
  gone "Select Color Profile File" || return 1
  export_to "$(win "$work")\\second.csv" && cmp "$work/linux-second.csv" "$work/second.csv"
}
box_says() { # box_says CAPTION TEXT: a box titled CAPTION says TEXT, within 15 s
  for _ in $(seq 15); do
    box_text "$1" >"$work/box" || return 1
    grep -qF "$2" "$work/box" && return 0
    sleep 1
  done
  cat "$work/box"
  return 1
}
# DISPLAY1's monitor keeps the sample, loaded: what the Video Card window shows.
wine "$out/rampolo-cli.exe" assign "$(win "$bluish")" --output DISPLAY1 >/dev/null 2>&1
wine "$out/rampolo-cli.exe" apply "$(win "$bluish")" --output DISPLAY1 >/dev/null 2>&1
start_program "$(win "$calibration/Bluish.icc")"
check "a profile named on the command line opens at start; Export Data writes the Linux build's CSV" opened_at_start
shot "$main" wine-main
check "Select Profile opens what is typed into Wine's open dialog" selected
keys "$main" alt+c
curves=$(window "Rampolo - Curves") && shot "$curves" wine-curves
check "the Curves window opens from the main dialog" test -n "${curves:-}"
[ -n "${curves:-}" ] && keys "$curves" Escape
keys "$main" alt+v
card=$(window "Rampolo - Video Card") && shot "$card" wine-video-card
check "the Video Card window opens over the GDI back end" test -n "${card:-}"
calibrated() { wine "$out/rampolo-cli.exe" verify "$(win "$bluish")" --output DISPLAY1 >/dev/null 2>&1; }
reset_from_window() {
  calibrated || { echo "the calibration was not loaded before"; return 1; }
  keys "$card" alt+r
  box_says "Video Card" "Load the linear ramp into DISPLAY1?" || return 1
  keys "$(window 'Video Card')" alt+y
  box_says "Video Card" "DISPLAY1 now holds the linear ramp: read back" || return 1
  keys "$(window 'Video Card')" Return
  ! calibrated || { echo "verify still finds the calibration loaded"; return 1; }
}
keep_at_login_from_window() {
  keys "$card" alt+k
  for _ in $(seq 60); do keeper_shortcut >/dev/null && break; sleep 0.5; done
  keeper_shortcut || { echo "no shortcut after ticking the box"; return 1; }
  keys "$card" alt+k
  for _ in $(seq 60); do keeper_shortcut >/dev/null || break; sleep 0.5; done
  ! keeper_shortcut || { echo "the shortcut is left after clearing the box"; return 1; }
}
if [ -n "${card:-}" ]; then
  check "Reset to linear in the Video Card window, asked first and read back" reset_from_window
  check "Keep calibration loaded at login puts the Startup shortcut there and takes it away" keep_at_login_from_window
  keys "$card" Escape
fi
close_program

start_program "$(win "$work/Damaged.icc")"
check "a damaged profile: the box says the tag could not be read" \
  box_says "Profile VCGT Tag Error" "Could not read the VCGT tag data!"
shot "$(window 'Profile VCGT Tag Error')" wine-damaged
keys "$(window 'Profile VCGT Tag Error')" Return
close_program
start_program "$(win "$work/Without.icc")"
check "a profile without calibration: the box says it has no VCGT tag" \
  box_says "Profile VCGT Tag Error" "Profile does not contain a VCGT tag!"
keys "$(window 'Profile VCGT Tag Error')" Return
close_program

# A name Windows' ANSI code pages cannot hold, on the command line.
cp "$bluish" "$work/Écran ✓ 表示.icc"
check "a profile whose name no ANSI code page holds opens from the command line" bash -c "
  wine '$exe' --self-test '$(win "$work/Écran ✓ 表示.icc")' | tee /dev/stderr | grep -q 'window shown .* loaded .*Écran ✓ 表示.icc: red 1.44'"
# Windows before 10 (Wine told to say 8.1 to this program alone): the box
# the program starts with, and nothing else.
older_windows() {
  wine reg add 'HKCU\Software\Wine\AppDefaults\rampolo.exe' /v Version /d win81 /f >/dev/null 2>&1
  wine "$exe" >/dev/null 2>&1 &
  local program=$!
  box_says "Error" "Rampolo requires Windows 10 or higher!" || return 1
  xdotool search --onlyvisible --name "^$main_title" >/dev/null 2>&1 && { echo "the main dialog was shown"; return 1; }
  keys "$(window Error)" Return
  for _ in $(seq 60); do kill -0 "$program" 2>/dev/null || break; sleep 0.5; done
  ! kill -0 "$program" 2>/dev/null || { echo "the program did not end"; kill "$program"; return 1; }
}
check "on Windows before 10 the program says it needs Windows 10 and ends" older_windows
wine reg delete 'HKCU\Software\Wine\AppDefaults\rampolo.exe' /f >/dev/null 2>&1

# The installer, silently, for this user. An .icc default another program
# set before stays as it was.
reg() { wine reg query "$@" 2>/dev/null | tr -d '\r'; }
wine reg add 'HKCU\Software\Classes\.icc' /ve /d OtherViewer.icc /f >/dev/null 2>&1
installed() {
  wine "$setup" /S || return 1
  local f
  for f in rampolo.exe rampolo-cli.exe rampolo.html uninstall.exe; do
    [ -f "$instdir/$f" ] || { echo "missing $f"; return 1; }
  done
}
open_with() {
  reg 'HKCU\Software\Classes\.icc\OpenWithProgids' | grep -q Rampolo.Profile &&
    reg 'HKCU\Software\Classes\.icm\OpenWithProgids' | grep -q Rampolo.Profile &&
    reg 'HKCU\Software\Classes\.icc' /ve | grep -q OtherViewer.icc &&
    reg 'HKCU\Software\Classes\Rampolo.Profile\shell\open\command' /ve | grep -F 'rampolo.exe" "%1"'
}
apps_entry() {
  reg 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Rampolo' | tee "$work/apps" | grep -q 'DisplayName.*Rampolo' &&
    grep -qF 'uninstall.exe" /S' "$work/apps"
}
# Explorer's "Open with": the registered program given the file for %1.
opened_with() {
  local program
  program=$(reg 'HKCU\Software\Classes\Rampolo.Profile\shell\open\command' /ve | sed -n 's/.*REG_SZ *"\([^"]*\)".*/\1/p')
  [ -n "$program" ] || return 1
  wine "$program" --self-test "$(win "$work/Bluish.icc")" | tee "$work/self"
  grep -q 'window shown .* loaded .*Bluish.icc' "$work/self"
}
uninstalled() {
  wine "$instdir/uninstall.exe" /S
  # The uninstaller runs on from a copy of itself, to remove the original.
  for _ in $(seq 120); do [ -e "$instdir" ] || break; sleep 0.5; done
  [ ! -e "$instdir" ] || { echo "left:"; ls -la "$instdir"; return 1; }
  [ ! -e "$startmenu/Rampolo.lnk" ] || { echo "the Start-menu entry is left"; return 1; }
  ! keeper_shortcut || { echo "the keeper's shortcut is left"; return 1; }
  ! reg 'HKCU\Software\Classes\Rampolo.Profile' | grep -q . || { echo "the ProgID is left"; return 1; }
  ! reg 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Rampolo' | grep -q . ||
    { echo "the Apps & features entry is left"; return 1; }
  ! reg 'HKCU\Software\Classes\.icc\OpenWithProgids' | grep -q Rampolo || { echo ".icc's Open with is left"; return 1; }
  reg 'HKCU\Software\Classes\.icc' /ve | grep -q OtherViewer.icc || { echo ".icc's default was lost"; return 1; }
  grep -q Bluish.icc "$users/Roaming/rampolo/assignments.json" || { echo "the assignments were lost"; return 1; }
  ! pgrep -f 'rampolo-cli.exe keep' || { echo "the keeper still runs"; return 1; }
}
check "the installer runs silently and installs into %LOCALAPPDATA%\\Programs\\Rampolo" installed
check "a Start-menu entry" test -f "$startmenu/Rampolo.lnk"
check "\"Open with Rampolo\" for .icc and .icm, the existing default kept" open_with
check "an entry in Apps & features with its uninstaller" apps_entry
check "the installed program opens a profile as \"Open with\" starts it" opened_with
wine "$instdir/rampolo-cli.exe" assign "$(win "$bluish")" --output DISPLAY1 >/dev/null 2>&1
wine "$instdir/rampolo-cli.exe" keep --install >"$work/install.log" 2>&1
check "keep --install put the keeper's shortcut in the Startup folder" keeper_shortcut
check "the uninstaller removes what it installed and the keeper's shortcut, and keeps the assignments" uninstalled

exit $((failures > 0))

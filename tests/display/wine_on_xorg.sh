# Sourced. Wine on an X server of its own for the Windows programs' checks.
# wine_on_xorg DIR: Xorg with the dummy driver started in DIR, DISPLAY set to
# it with its second output switched off (Wine's displays share the X
# screen's one ramp, so Wine lists DISPLAY1 alone), and the prefix's Wine
# server started again there: Wine's display driver is chosen when its
# server starts. wine_off_xorg DIR stops both, each by its process id.
wine_fixture_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_on_xorg() {
  "$wine_fixture_dir/xorg_dummy.sh" start "$1" >/dev/null || return 1
  export DISPLAY=$(cat "$1/display")
  xrandr --output DUMMY1 --off
  wineserver -k 2>/dev/null
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}
wine_off_xorg() {
  wineserver -k 2>/dev/null
  "$wine_fixture_dir/xorg_dummy.sh" stop "$1"
}

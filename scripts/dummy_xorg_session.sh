# Sourced by the screenshot scripts: a temporary folder in $work, Xorg with
# the dummy driver started on a free display (as the tests start it) and
# made this shell's X server, Qt told to use it; on exit the program in
# $app and the server are stopped by their process ids and the folder goes.
work=$(mktemp -d)
app=
cleanup() { [ -n "$app" ] && kill "$app" 2>/dev/null; tests/display/xorg_dummy.sh stop "$work/xorg"; rm -rf "$work"; }
trap cleanup EXIT
tests/display/xorg_dummy.sh start "$work/xorg" >/dev/null
export DISPLAY=$(cat "$work/xorg/display")
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" && mkdir -m 700 "$XDG_RUNTIME_DIR"

# Sourced by the screenshot scripts: the tests' X server fixture
# (tests/display/x11_session_fixture.sh) with a server of its own, Xorg with
# the dummy driver, made this shell's X server, and Qt told to use it; a
# temporary folder in $work with the user's configuration and runtime
# folders in it. On exit the program in $app and the server are stopped by
# their process ids (cleanup) and the folder goes.
source tests/display/x11_session_fixture.sh
app=
at_exit+=('[ -z "$app" ] || kill "$app" 2>/dev/null')
on_own_server
export QT_QPA_PLATFORM=xcb

# Opens the Curves and Video Card windows of the program's $dialog from the
# keyboard and sets $curves and $window; the curves window goes to the top
# left, the Video Card window to ($1, $2), so that neither covers the other
# (there is no window manager).
open_curves_and_video_card() {
  # Curves is three tab stops from Select Profile, Video Card four.
  xdotool windowfocus --sync "$dialog" key Tab Tab Tab space
  curves=$(xdotool search --sync --onlyvisible --name "Rampolo - Curves" | head -1)
  xdotool windowfocus --sync "$dialog" key Tab space
  window=$(xdotool search --sync --onlyvisible --name "Rampolo - Video Card" | head -1)
  xdotool windowmove --sync "$curves" 0 0
  xdotool windowmove --sync "$window" "$1" "$2"
  sleep 0.3
}

# Starts the program on PROFILE, sets $app and $dialog.
start_program() {
  build/rampolo "$1" >"$work/rampolo.log" 2>&1 &
  app=$!
  dialog=$(xdotool search --sync --onlyvisible --name "Extract and display" | head -1)
}

# Opens the Video Card window from the dialog (four tab stops from Select
# Profile) and writes its screenshot to FILE.
photograph_video_card() {
  xdotool windowfocus --sync "$dialog" key Tab Tab Tab Tab space
  window=$(xdotool search --sync --onlyvisible --name "Rampolo - Video Card" | head -1)
  sleep 0.5
  import -window "$window" "$1"
  echo "wrote $1"
}

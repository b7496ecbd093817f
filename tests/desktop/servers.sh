# Display servers for the desktop tests, started on a free display and ready
# to take clients before these return; each sets $server_pid for the caller
# to stop (by that process id, never by name). Source this file.
#
# The display number is chosen here, not with -displayfd: a server given its
# number takes the lock file /tmp/.XN-lock, which the next one sees.

# free_displays START: prints display numbers from START on that have
# neither a lock file nor a socket.
free_displays() {
  local n
  for n in $(seq "$1" $(($1 + 60))); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || echo "$n"
  done
}

# start_display_server LOG COMMAND...: runs COMMAND :N for free N until one
# answers; sets DISPLAY and server_pid.
start_display_server() {
  local log=$1
  shift
  local n
  for n in $(free_displays $((20 + RANDOM % 40)) | head -8); do
    "$@" ":$n" >"$log" 2>&1 </dev/null &
    server_pid=$!
    for _ in $(seq 200); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  done
  echo "no display server started:"; cat "$log"
  return 1
}

# start_xvfb WORK [Xvfb options...]. -noreset: an X server otherwise starts
# over when its last client leaves, and refuses connections meanwhile; the
# readiness check above is such a client.
start_xvfb() {
  local work=$1
  shift
  start_display_server "$work/xvfb.log" Xvfb -noreset -nolisten tcp "$@"
}

# private_session: $work, a temporary folder holding this shell's own
# XDG_RUNTIME_DIR, and no display or Qt platform taken from the caller's
# session. On exit the server whose id is then in $server_pid is stopped
# and the folder removed.
private_session() {
  work=$(mktemp -d)
  server_pid=
  trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
}

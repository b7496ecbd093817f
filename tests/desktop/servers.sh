# Display servers for the desktop tests, started on a free display and ready
# to take clients before these return; each sets $server_pid for the caller
# to stop (by that process id, never by name). Source this file.

# start_xvfb WORK [Xvfb options...]: sets DISPLAY.
start_xvfb() {
  local work=$1
  shift
  local n
  for _ in 1 2 3; do
    rm -f "$work/display"
    # The server picks a free display number and writes it to descriptor 3.
    Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
    n=$(head -1 "$work/display" 2>/dev/null || true)
    if [ -n "$n" ]; then
      for _ in $(seq 100); do
        if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
          export DISPLAY=":$n"
          return 0
        fi
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.05
      done
    fi
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  done
  echo "Xvfb did not start:"; cat "$work/xvfb.log"
  return 1
}

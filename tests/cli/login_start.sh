#!/usr/bin/env bash
# keep --install and --uninstall checked by the programs that read what
# they write: systemd-analyze verify (the unit), desktop-file-validate and
# GLib's gio launch (the autostart entry), systemd's autostart generator
# (which must skip the entry: the unit starts the keeper where systemd runs
# the session). rampolo-cli is copied into folders whose names need each
# format's escaping. No user service manager is reachable here, so
# --install enables the unit for the next login itself, and starts the
# keeper now, which ends at once without a display and is said to (the
# keeper started on a real display: tests/display/x11_keeper.sh).
# Usage: login_start.sh RAMPOLO_CLI
set -uo pipefail
cli=$(readlink -f "$1")
work=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill -KILL "$holder" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
generator=/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_DIRS=$work/no-system-config
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
unset DBUS_SYSTEM_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
mkdir -m 700 "$XDG_RUNTIME_DIR"

failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then echo "ok     $what"; else
    echo "FAILED $what"; sed 's/^/       /' "$work/out"; failures=$((failures + 1)); fi
}
# The program a unit's ExecStart starts: the path env is given when env
# starts it. Read by Python's shlex, whose double quotes take '\"' and '\\'
# as systemd's do; then systemd's own "$$" (in an argument) and "%%".
unit_program() {
  python3 - "$1" <<'PY'
import shlex, sys
line = next(l for l in open(sys.argv[1]) if l.startswith("ExecStart="))
words = shlex.split(line[len("ExecStart="):].lstrip(":"))
path = words[1].replace("$$", "$") if words[0] == "/usr/bin/env" else words[0]
print(path.replace("%%", "%"))
PY
}
same() { [ "$1" = "$2" ] || { echo "expected: $2"; echo "found:    $1"; return 1; }; }
# The copy of rampolo-cli in FOLDER, started the way GLib starts the
# desktop entry: a stand-in there says which program was started.
launched_by_glib() { # launched_by_glib ENTRY PROGRAM
  mv "$2" "$2.real"
  printf '#!/bin/sh\nprintf "%%s\\n" "$0" >"%s"\n' "$work/launched" >"$2"
  chmod +x "$2"
  rm -f "$work/launched"
  gio launch "$1"
  for _ in $(seq 50); do [ -s "$work/launched" ] && break; sleep 0.1; done
  mv "$2.real" "$2"
  same "$(cat "$work/launched" 2>/dev/null)" "$2"
}

n=0
for folder in 'Ra$mp%o "q"' "plain folder" 'Ra%o "q"' 'back\slash `tick` $x %y'; do
  n=$((n + 1))
  export XDG_CONFIG_HOME=$work/config$n
  mkdir -p "$work/$folder"
  program=$work/$folder/rampolo-cli
  cp "$cli" "$program"
  unit=$XDG_CONFIG_HOME/systemd/user/rampolo-keep.service
  entry=$XDG_CONFIG_HOME/autostart/rampolo-keep.desktop
  link=$XDG_CONFIG_HOME/systemd/user/graphical-session.target.wants/rampolo-keep.service
  "$program" keep --install >"$work/install" 2>"$work/install-err"
  status=$?
  check "[$folder] --install succeeds, linking the unit for the next login and saying so" \
    bash -c "[ $status -eq 0 ] && diff - '$work/install' <<LINES
wrote $unit
wrote $entry
linked $link to the unit
no user service manager runs here now: at the next login the unit starts it where systemd runs the session, else the autostart entry
LINES"
  check "[$folder] ... and says why the keeper it started now did not keep running" \
    grep -qx "rampolo-cli: the keeper started now did not keep running (cannot read the video card's calibration here: .*); it starts at the next login" "$work/install-err"
  check "[$folder] the link enables the unit" same "$(readlink -f "$link")" "$unit"
  check "[$folder] systemd-analyze verify takes the unit" systemd-analyze verify "$unit"
  check "[$folder] the unit starts the copy" same "$(unit_program "$unit")" "$program"
  check "[$folder] desktop-file-validate takes the entry" desktop-file-validate "$entry"
  check "[$folder] GLib starts the copy from the entry" launched_by_glib "$entry" "$program"
  rm -rf "$work/generated"
  mkdir "$work/generated"
  SYSTEMD_LOG_TARGET=console SYSTEMD_LOG_LEVEL=debug "$generator" "$work/generated" "$work/generated" \
    "$work/generated" >"$work/generator" 2>&1
  check "[$folder] systemd's generator skips the entry, so only the unit starts a keeper" \
    bash -c "grep -qF '$entry: not generating unit, marked as skipped' '$work/generator' &&
      ! ls '$work/generated' | grep -q rampolo"
  # systemd's generator (252) reads a backslash in Exec as a C escape of its
  # own, unlike the desktop entry rules and GLib, and writes '$' and '`' as
  # "\$" and "\`", which systemd then reads as a backslash and the sign; it
  # is shown only the other names, as it never starts this entry.
  if [[ $folder != *[\\\$\`]* ]]; then
    mkdir -p "$work/unskipped/autostart" && rm -rf "$work/generated" && mkdir "$work/generated"
    grep -v '^X-systemd-skip=' "$entry" >"$work/unskipped/autostart/rampolo-keep.desktop"
    XDG_CONFIG_HOME=$work/unskipped "$generator" "$work/generated" "$work/generated" "$work/generated" 2>/dev/null
    check "[$folder] the generator, shown the entry without its skip, reads the copy from its Exec" \
      same "$(unit_program "$work/generated/app-rampolo\\x2dkeep@autostart.service")" "$program"
  fi
  "$program" keep --uninstall >"$work/uninstall" 2>&1
  status=$?
  check "[$folder] --uninstall removes the link, the unit and the entry, and the .wants folder left empty" \
    bash -c "[ $status -eq 0 ] && [ ! -e '${link%/*}' ] &&
      diff - '$work/uninstall' <<LINES && ! ls '$link' '$unit' '$entry' 2>/dev/null
removed $link
removed $unit
removed $entry
LINES"
done

# A .wants folder that holds another unit's link as well stays, with it.
export XDG_CONFIG_HOME=$work/config-shared
wants=$XDG_CONFIG_HOME/systemd/user/graphical-session.target.wants
mkdir -p "$wants"
: >"$XDG_CONFIG_HOME/systemd/user/rampolo-keep.service"
ln -s ../rampolo-keep.service "$wants/rampolo-keep.service"
ln -s /usr/lib/systemd/user/other.service "$wants/other.service"
"$cli" keep --uninstall >"$work/uninstall" 2>&1
status=$?
check "--uninstall leaves a .wants folder that holds another unit's link" \
  bash -c "[ $status -eq 0 ] && [ ! -L '$wants/rampolo-keep.service' ] && [ -L '$wants/other.service' ] &&
    [ \"\$(ls -A '$wants')\" = other.service ]"

# A folder that cannot be made is reported with the reason of the call that
# failed, not with what a later call found missing.
export XDG_CONFIG_HOME=$work/a-file
: >"$XDG_CONFIG_HOME"
"$cli" keep --install >/dev/null 2>"$work/err"
status=$?
check "a file where the configuration folder should be: 'Not a directory'" \
  bash -c "[ $status -eq 1 ] && grep -qx '$XDG_CONFIG_HOME/systemd/user: could not be created (Not a directory)' '$work/err'"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  export XDG_CONFIG_HOME=$work/roots
  mkdir -m 755 "$XDG_CONFIG_HOME"
  chmod 755 "$work"
  setpriv --reuid=nobody --regid=nogroup --clear-groups "$cli" keep --install >/dev/null 2>"$work/err"
  status=$?
  check "a folder another user owns: 'Permission denied'" \
    bash -c "[ $status -eq 1 ] && grep -qx '$XDG_CONFIG_HOME/systemd/user: could not be created (Permission denied)' '$work/err'"
fi

# --uninstall ends a keeper that runs without the service manager (started
# by the autostart entry or by hand), which its lock names; a stand-in
# holds the lock as the keeper does and ends on SIGTERM as it does, or not.
export XDG_CONFIG_HOME=$work/config1
start_holder() { # start_holder end|ignore
  python3 - "$XDG_RUNTIME_DIR/rampolo-keep.lock" "$1" >"$work/holder" <<'PY' &
import fcntl, os, signal, sys
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
if sys.argv[2] == "ignore":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
print("ready", flush=True)
while True:
    signal.pause()
PY
  holder=$!
  for _ in $(seq 100); do grep -q ready "$work/holder" && return; sleep 0.1; done
}
# end_status PID: the child's exit status once it has ended, waiting up to
# 10 s; 137 when it had to be killed.
end_status() {
  for _ in $(seq 100); do [[ $(ps -o stat= -p "$1") == Z* ]] && break; sleep 0.1; done
  [[ $(ps -o stat= -p "$1") == Z* ]] || kill -KILL "$1"
  wait "$1"
}
start_holder end
"$cli" keep --uninstall >"$work/out-stop" 2>&1
status=$?
end_status "$holder"
ended=$?
check "--uninstall stops the running keeper and says so" \
  bash -c "[ $status -eq 0 ] && [ $ended -eq 143 ] && diff - '$work/out-stop' <<LINES
stopped the running keeper (process $holder)
the keeper was not set to start at login: nothing to remove
LINES"
holder=
start_holder ignore
"$cli" keep --uninstall >"$work/out-stop" 2>&1
status=$?
check "a keeper that does not end is named with how to end it, status 1" \
  bash -c "[ $status -eq 1 ] && kill -0 $holder && grep -qx 'rampolo-cli: the running keeper (process $holder) did not stop (it had not ended 5 s after SIGTERM); kill $holder ends it' '$work/out-stop'"

[ $failures -eq 0 ] || { echo "$failures checks failed"; exit 1; }

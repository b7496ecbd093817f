# colord on a private D-Bus configured as a system bus, for the tests that
# talk to it. Source this file; the caller stops what it started by the
# process ids in the array `pids`, never by name.
#
# private_system_bus WORK SOCKET: a dbus-daemon listening on WORK/SOCKET
# that lets anyone own and call anything; sets bus_address once it listens.
private_system_bus() {
  local work=$1 socket=$1/$2
  cat >"$work/$2.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$work/$2.conf" --nofork >"$work/$2.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done
  bus_address=unix:path=$socket
}

# start_colord WORK: a private system bus with colord on it, exported as
# DBUS_SYSTEM_BUS_ADDRESS; colord's log is WORK/colord.log. Fails when colord
# does not come up on the bus.
start_colord() {
  local work=$1
  private_system_bus "$work" system_bus_socket
  export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
  /usr/libexec/colord >"$work/colord.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    busctl --system status org.freedesktop.ColorManager >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "colord did not come up on the private bus:"; cat "$work/colord.log"
  return 1
}

# colord_call ARGS...: a call to colord through busctl, printing the object
# path or string it answers with.
colord_call() {
  busctl --system call org.freedesktop.ColorManager "$@" | awk '{ print $2 }' | tr -d '"'
}

#!/usr/bin/env bash
# The two start-up costs the back ends' loading bears on, side by side in one
# run on one X server (Xorg with the dummy driver) under a session bus, as a
# desktop session has: rampolo-cli verify against Argyll's dispwin -V, and
# the desktop program's peak memory at its first window against an empty Qt
# dialog's. Usage: bench/start_costs.sh [N]
# RAMPOLO_BUILD=DIR measures another build (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-50}
export RAMPOLO_BUILD=${RAMPOLO_BUILD:-build}
source tests/display/x11_session_fixture.sh
on_own_server
dbus-run-session -- bash -c "bench/verify_vs_dispwin.sh $n | head -3; RAMPOLO_BUILD=$RAMPOLO_BUILD bench/ui_startup.sh $n | tail -1"

#!/usr/bin/env bash
# Installs what is missing, builds the two programs (Release) and starts the
# desktop program. Without a display it says so and shows the sample
# profile's table with rampolo-cli instead. Only what it may start is built:
# rampolo brings its help file and its video-card module with it; the tests
# and benchmarks are ./test.sh's.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target rampolo rampolo-cli
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/rampolo
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): showing the sample profile with rampolo-cli instead." >&2
exec build/rampolo-cli show res/samples/Bluish.icc

#!/usr/bin/env bash
# Installs what is missing, builds Rampolo (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
exec build/rampolo-cli show res/samples/Bluish.icc

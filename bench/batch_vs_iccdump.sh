#!/usr/bin/env bash
# rampolo-cli export --to over N profiles, against running Argyll's
# `iccdump -v3 -t vcgt` once per profile. Usage: bench/batch_vs_iccdump.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000}
cli=build/rampolo-cli
[ -x "$cli" ] || { echo "build first (./test.sh or ./run.sh)" >&2; exit 1; }
command -v iccdump >/dev/null || { echo "iccdump (Debian package argyll) is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out"
# iccdump reads ICC v2 only, so the profiles are made by Argyll itself: a
# calibration inserted into Argyll's own sRGB profile with iccvcgt.
{
  printf 'CAL\n\nDESCRIPTOR "Argyll Device Calibration Curves"\nORIGINATOR "Argyll"\n'
  printf 'DEVICE_CLASS "DISPLAY"\nCOLOR_REP "RGB"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n'
  printf 'RGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS 256\nBEGIN_DATA\n'
  awk 'BEGIN { for (i = 0; i < 256; i++) { x = i / 255; printf "%.6f %.6f %.6f %.6f\n", x, x ^ 0.9, x, 0.02 + 0.96 * x ^ 1.1 } }'
  printf 'END_DATA\n'
} > "$work/curves.cal"
iccvcgt -i /usr/share/color/argyll/ref/sRGB.icm "$work/curves.cal" "$work/calibrated.icc" >/dev/null
for ((i = 0; i < n; i++)); do cp "$work/calibrated.icc" "$work/in/display-$i.icc"; done
sync

now() { date +%s.%N; }
t0=$(now)
"$cli" export --to "$work/out" "$work/in"/*.icc
t1=$(now)
for f in "$work/in"/*.icc; do iccdump -v3 -t vcgt "$f" >/dev/null; done
t2=$(now)

written=$(ls "$work/out" | wc -l)
awk -v n="$n" -v w="$written" -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {
  r = b - a; d = c - b;
  printf "profiles: %d, CSV files written (each flushed to disk): %d\n", n, w;
  printf "rampolo-cli export --to: %.3f s (%.1f us per profile)\n", r, r / n * 1e6;
  printf "iccdump once per profile: %.3f s (%.1f us per profile)\n", d, d / n * 1e6;
  printf "speed-up: %.1fx\n", d / r;
}'

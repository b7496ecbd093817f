#!/usr/bin/env bash
# rampolo-cli export --to over 1,000 and then 10,000 profiles, a mix of valid,
# odd and hostile ones. Checks that every valid profile's file is exact, every
# hostile one is reported once, nothing else is written, and compares the
# peak memory of the two runs. Usage: bench/stress_export.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$PWD/build/rampolo-cli
for b in rampolo-cli make_profiles peak_rss; do
  [ -x build/$b ] || { echo "build first (./test.sh or ./run.sh): build/$b missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  local n=$1 dir=$work/run-$1
  mkdir -p "$dir/out"
  build/make_profiles "$dir/in" "$n" >"$dir/manifest"
  # Expected bytes of each valid template, from a single export of one such profile.
  declare -A expected=()
  while read -r kind name; do
    case $kind in valid-*) [ -n "${expected[$kind]:-}" ] || { "$cli" export "$dir/in/$name" "$work/$kind.csv"; expected[$kind]=$work/$kind.csv; } ;; esac
  done <"$dir/manifest"

  local t0 t1 status=0
  t0=$(date +%s.%N)
  (cd "$dir/in" && "$OLDPWD/build/peak_rss" "$cli" export --to "$dir/out" $(awk '{print $2}' "$dir/manifest")) \
    2>"$dir/stderr" || status=$?
  t1=$(date +%s.%N)
  local peak; peak=$(sed -n 's/^peak_rss_kb=//p' "$dir/stderr")

  local bad=0 valid=0 hostile=0
  while read -r kind name; do
    local out=$dir/out/VCGT_values_${name%.icc}.csv
    if [ "$kind" = hostile ]; then
      hostile=$((hostile + 1))
      [ ! -e "$out" ] || { echo "written for hostile $name"; bad=1; }
      [ "$(grep -c "^$name: " "$dir/stderr")" = 1 ] || { echo "$name not reported exactly once"; bad=1; }
    else
      valid=$((valid + 1))
      cmp -s "$out" "${expected[$kind]}" || { echo "wrong or missing file for $name"; bad=1; }
    fi
  done <"$dir/manifest"
  local files; files=$(ls -A "$dir/out" | wc -l)
  local lines; lines=$(grep -vc '^peak_rss_kb=' "$dir/stderr" || true)
  [ "$files" = "$valid" ] || { echo "$files files written for $valid valid profiles"; bad=1; }
  [ "$lines" = "$hostile" ] || { echo "$lines error lines for $hostile hostile profiles"; bad=1; }
  [ "$status" = 1 ] || { echo "exit status $status, expected 1"; bad=1; }
  awk -v n="$n" -v v="$valid" -v h="$hostile" -v p="$peak" -v a="$t0" -v b="$t1" -v bad="$bad" 'BEGIN {
    printf "%6d profiles (%d valid, %d hostile): %.2f s, peak memory %.1f MiB, %s\n", n, v, h, b - a, p / 1024, bad ? "CHECKS FAILED" : "all checks passed" }'
  echo "$peak" >"$work/peak-$n"
  return $bad
}

run 1000
run 10000
awk -v a="$(cat "$work/peak-1000")" -v b="$(cat "$work/peak-10000")" 'BEGIN {
  printf "peak memory 10,000 / 1,000 profiles: %.2f\n", b / a }'

#!/usr/bin/env bash
# An export over a file the user may write, in a folder where they may not
# make files, as the user nobody: the export is a new file renamed over the
# old, so it fails, says that the folder is why, and leaves the old file.
# Usage: folder_without_write.sh RAMPOLO_CLI SAMPLE_PROFILE
set -uo pipefail
[ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || { echo "needs root and setpriv to act as another user"; exit 77; }
cli=$(readlink -f "$1")
sample=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$sample" "$work/profile.icc"
chmod 644 "$work/profile.icc"
mkdir -m 755 "$work/shared"
echo old >"$work/shared/table.csv"
chown nobody "$work/shared/table.csv"
setpriv --reuid=nobody --regid=nogroup --clear-groups "$cli" export "$work/profile.icc" "$work/shared/table.csv" \
  >/dev/null 2>"$work/err"
status=$?
expected="$work/shared/table.csv: The VCGT values could not be exported, file open error. (Permission denied: its folder takes no new file)"
if [ $status -eq 1 ] && [ "$(cat "$work/err")" = "$expected" ] && [ "$(cat "$work/shared/table.csv")" = old ] &&
  [ "$(ls -A "$work/shared")" = table.csv ]; then
  echo "ok     a folder that takes no new file is named as the reason, and the old file stays"
else
  echo "FAILED a folder that takes no new file: status $status"; cat "$work/err"; ls -la "$work/shared"; exit 1
fi

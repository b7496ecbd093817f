#!/bin/sh
# wine_qtest.sh EXE REPORT: runs a Qt widget test under Wine and shows its
# report. Under Wine a test's report reaches no pipe, so it is written to
# REPORT and shown from there.
#
# A test that ran always leaves its report: Qt opens it before the first
# case. Without one, Wine itself ended before the program started (seen
# once, in tens of milliseconds and silent, in a fresh prefix). That
# start is made once more, and said; a program that fails before its
# report twice is a failure.
exe=$1 report=$2
for attempt in 1 2; do
  rm -f "$report"
  wine "$exe" -o "$report",txt
  status=$?
  [ -f "$report" ] && break
  echo "Wine ended with status $status before $(basename "$exe") wrote its report (attempt $attempt)"
done
[ -f "$report" ] && cat "$report"
exit $status

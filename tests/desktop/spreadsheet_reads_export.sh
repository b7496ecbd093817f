#!/usr/bin/env bash
# A spreadsheet program (Gnumeric's ssconvert) reads both CSV files back to
# the same cells rampolo-cli writes: the UTF-8 file as it is, the documented
# UTF-16LE file when told its encoding (as docs/file_formats.md says to do).
# Usage: spreadsheet_reads_export.sh RAMPOLO_CLI PROFILE. Exits 77 without ssconvert.
set -euo pipefail
cli=$1 profile=$2
command -v ssconvert >/dev/null || { echo "ssconvert (Debian package gnumeric) is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_RUNTIME_DIR=$work

"$cli" export --encoding utf-8 "$profile" "$work/utf8.csv"
"$cli" export "$profile" "$work/utf16.csv"
# The cells as a plain CSV again: text cells get quotes, numbers none.
ssconvert "$work/utf8.csv" "$work/utf8.out.csv" 2>"$work/utf8.log"
ssconvert --import-encoding=UTF-16LE "$work/utf16.csv" "$work/utf16.out.csv" 2>"$work/utf16.log"

# Cell by cell: texts as they are, numbers as numbers (a spreadsheet writes
# 1.30 back as 1.3).
compare='
import csv, sys
def cells(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))
def same(a, b):
    try:
        return abs(float(a) - float(b)) < 1e-9
    except ValueError:
        return a == b
written, read = cells(sys.argv[1]), cells(sys.argv[2])
if len(written) != 257 or len(read) != 257:
    sys.exit("rows: wrote %d, read %d" % (len(written), len(read)))
for r, (w, g) in enumerate(zip(written, read)):
    if len(w) != 10 or len(g) != 10 or not all(same(x, y) for x, y in zip(w, g)):
        sys.exit("row %d: wrote %s, read %s" % (r, w, g))
'
for read in utf8 utf16; do
  if ! /usr/bin/python3 -c "$compare" "$work/utf8.csv" "$work/$read.out.csv"; then
    echo "ssconvert read the $read file differently"; cat "$work/$read.log"; exit 1
  fi
  if grep -q "NUL" "$work/$read.log"; then echo "ssconvert met NUL characters in the $read file"; exit 1; fi
done
echo "ssconvert read both files: 257 rows of 10 cells, every cell as written"

#!/usr/bin/env bash
# The template engine against libxlsxwriter, as whole processes in pairs (bench/pair.sh):
#   fill  5,000 objects (VLM_BENCH_OBJECTS) of a two-row block of 50 cells copied down and filled
#         xlsxtemplate_bench fill  vs  xlsxtemplate_peer (the same cells, a new workbook)
#         goal: time A/B <= 2, and the fill's peak memory <= 3 x the written sheet XML
# Every run's workbook must end with the last object's second row, else the benchmark fails.
#   bench/xlsxtemplate.sh [build folder]
# Needs no server; a build with -DVELMORA_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BENCH=$BUILD/bench/xlsxtemplate_bench
PEER=$BUILD/bench/xlsxtemplate_peer
[ -x "$BENCH" ] && [ -x "$PEER" ] || { echo "xlsxtemplate.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
RUNS=${VLM_BENCH_RUNS:-5}
OBJECTS=${VLM_BENCH_OBJECTS:-5000}
export VLM_BENCH_OBJECTS=$OBJECTS
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BENCH" template "$WORK/form.xlsx"

# a check: the workbook's sheet ends with the row of the last object's second row (1-based)
LAST=$((2 + 2 * OBJECTS))
sheet() { echo "python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
name = [n for n in z.namelist() if n.startswith(\"xl/worksheets/sheet\")][0]
sys.exit(0 if (b\"<row r=\\\"%s\\\"\" % sys.argv[2].encode()) in z.read(name)[-200000:] else 1)' $1 $LAST"; }

echo "== fill, $OBJECTS objects: xlsxtemplate_bench fill (A) vs libxlsxwriter (B)"
bench/pair.sh -n "$RUNS" --goal "A/B <= 2" \
  --check-a "$(sheet "$WORK/a.xlsx")" --check-b "$(sheet "$WORK/b.xlsx")" \
  --vs "exec $PEER $WORK/b.xlsx" -- "$BENCH" fill "$WORK/form.xlsx" "$WORK/a.xlsx"
echo "   files: $(stat -c %s "$WORK/a.xlsx") bytes (A), $(stat -c %s "$WORK/b.xlsx") bytes (B)"

echo "== memory of the fill against its written sheet XML (goal <= 3)"
peak=$("$BENCH" fill "$WORK/form.xlsx" "$WORK/m.xlsx" | sed -n 's/^peak_growth=//p')
xml=$(python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(sum(i.file_size for i in z.infolist() if i.filename.startswith("xl/worksheets/sheet")))' "$WORK/m.xlsx")
python3 -c 'import sys
peak, xml = int(sys.argv[1]), int(sys.argv[2])
r = peak / xml
print("   peak growth %d bytes, sheet XML %d bytes: %.2f x (goal <= 3: %s)" % (peak, xml, r, "met" if r <= 3 else "missed"))' "$peak" "$xml"

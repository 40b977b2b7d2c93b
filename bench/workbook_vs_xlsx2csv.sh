#!/usr/bin/env bash
# The workbook reader against xlsx2csv on one generated .xlsx: a year's
# exam, 100 000 rows of 学号, 姓名, 班级 and three scores (a row count may
# follow). Times ReadSheet (bench/workbook_bench, five rounds in one
# process) and three runs of xlsx2csv, and the peak resident memory of one
# read of each, from /usr/bin/time.
# Usage: bench/workbook_vs_xlsx2csv.sh [ROWS]
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"

rows=${1:-100000}
tallimer_install_missing "${TALLIMER_PACKAGES[@]}" libbenchmark-dev python3-xlsxwriter xlsx2csv unzip time
tallimer_build "$TALLIMER_BUILD" -DTALLIMER_BENCH=ON >/dev/null
bench=$TALLIMER_BUILD/bench/workbook_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# xlsxwriter is Debian's, for Debian's Python.
/usr/bin/python3 "$TALLIMER_ROOT/bench/generate_workbook.py" "$rows" "$work/exam.xlsx"
echo "file: $(du -k "$work/exam.xlsx" | cut -f1) KiB, sheet XML $(unzip -l "$work/exam.xlsx" xl/worksheets/sheet1.xml | awk 'NR == 4 { print $1 }') bytes, shared strings $(unzip -l "$work/exam.xlsx" xl/sharedStrings.xml | awk 'NR == 4 { print $1 }') bytes"

echo "== ReadSheet, five rounds"
"$bench" "$work/exam.xlsx" 5
echo "== ReadSheet, one read"
/usr/bin/time -f "%e s, peak %M KiB" "$bench" "$work/exam.xlsx" 1 >/dev/null
echo "== xlsx2csv, three runs"
xlsx2csv "$work/exam.xlsx" >/dev/null
for _ in 1 2 3; do
    /usr/bin/time -f "%e s, peak %M KiB" xlsx2csv "$work/exam.xlsx" >/dev/null
done

# The same sheet as LibreOffice saves it, where LibreOffice is installed:
# its .ods holds about four times the XML, and an .xls at most 65 536 rows.
if command -v soffice >/dev/null; then
    for kind in ods xls; do
        soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to "$kind" \
                --outdir "$work" "$work/exam.xlsx" >/dev/null 2>&1
        echo "== ReadSheet on LibreOffice's .$kind, three rounds, then one read"
        "$bench" "$work/exam.$kind" 3
        /usr/bin/time -f "%e s, peak %M KiB" "$bench" "$work/exam.$kind" 1 >/dev/null
    done
fi

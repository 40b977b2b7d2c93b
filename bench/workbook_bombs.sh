#!/usr/bin/env bash
# The workbook reader against hostile workbooks: tests/workbook_bombs.py
# writes each in its full form (as large as the attacks that were seen:
# 100 000 levels of nested elements, 110 million merged ranges, 3 billion
# empty shared strings, texts and tags of a gigabyte, billions of
# elements), and a whole grid's exam of 1 048 575 rows by
# bench/generate_workbook.py, the largest sheet of scores a workbook can
# hold. Each is read once by bench/workbook_bench with its address space
# capped at 512 MiB; the time, the peak resident memory and what the reader
# said are printed, one line a workbook. Target: each ends, read or
# refused, within 10 s and 512 MiB.
# Usage: bench/workbook_bombs.sh [ROWS]
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"

rows=${1:-1048575}
tallimer_install_missing "${TALLIMER_PACKAGES[@]}" libbenchmark-dev python3-xlsxwriter time
tallimer_build "$TALLIMER_BUILD" -DTALLIMER_BENCH=ON >/dev/null
bench=$TALLIMER_BUILD/bench/workbook_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$TALLIMER_ROOT/tests/workbook_bombs.py" "$work" full >/dev/null
/usr/bin/python3 "$TALLIMER_ROOT/bench/generate_workbook.py" "$rows" "$work/exam.xlsx"

printf '%-20s %10s %8s %10s  %s\n' file KiB seconds "peak MiB" "what the reader said"
for file in "$work"/*.xlsx "$work"/*.ods; do
    # In a subshell, so that the cap holds for the reader alone.
    (
        ulimit -v $((512 * 1024))
        /usr/bin/time -o "$work/time" -f '%e %M' "$bench" "$file" 1 >"$work/out" 2>"$work/err" || true
    )
    # The last line: time says first how a command that failed ended.
    read -r seconds kib < <(tail -n 1 "$work/time")
    said=$(sed -e "s|^workbook_bench: $file: ||" -e 's/, more than a sheet.*//' -e 's/; open it in.*//' \
               "$work/err" "$work/out" | head -n 1)
    printf '%-20s %10s %8s %10s  %s\n' "$(basename "$file")" "$(du -k "$file" | cut -f1)" "$seconds" \
           "$((kib / 1024))" "$said"
done

#!/usr/bin/env bash
# tallimer-report on a whole exam (one report per class) against datamash on
# the same table, in the same run: wall time and peak resident memory.
# Usage: bench/table_vs_datamash.sh [ROWS]   (default 10000000 rows, 2000 classes)
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"

rows=${1:-10000000}
tallimer_install_missing "${TALLIMER_PACKAGES[@]}" datamash time python3
tallimer_build "$TALLIMER_BUILD" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$TALLIMER_ROOT/bench/generate_table.py" "$rows" "$work/exam.csv" 2000
echo "table: $(stat -c %s "$work/exam.csv") bytes, $rows rows"

# Each tool once to warm the page cache, then three rounds, alternately.
"$TALLIMER_BUILD/cli/tallimer-report" --group 班级 --column 数学 --json "$work/exam.csv" >/dev/null
for _ in 1 2 3; do
    /usr/bin/time -f "tallimer-report %e s %M KiB" \
        "$TALLIMER_BUILD/cli/tallimer-report" --group 班级 --column 数学 --json "$work/exam.csv" >/dev/null
    /usr/bin/time -f "datamash %e s %M KiB" \
        datamash -t, -s -H -g 1 count 3 sum 3 mean 3 min 3 max 3 pvar 3 pstdev 3 <"$work/exam.csv" >/dev/null
done

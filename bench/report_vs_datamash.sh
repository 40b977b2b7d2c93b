#!/usr/bin/env bash
# tallimer-report --json against datamash on the same generated file, in the
# same run: wall time and peak resident memory of each, and their ratio.
# Usage: bench/report_vs_datamash.sh [COUNT]   (default 10000000 scores)
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"

count=${1:-10000000}
tallimer_install_missing "${TALLIMER_PACKAGES[@]}" datamash time
tallimer_build "$TALLIMER_BUILD" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$TALLIMER_ROOT/bench/generate_scores.py" "$count" "$work/scores.txt"
size=$(stat -c %s "$work/scores.txt")

measure() { # label command... ; prints "label seconds kib"
    local label=$1; shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" < "$work/scores.txt" > "$work/out.$label"
    echo "$label $(cat "$work/time")"
}

# Each tool once to warm the page cache, then three timed rounds.
"$TALLIMER_BUILD/cli/tallimer-report" --json "$work/scores.txt" > /dev/null
datamash count 1 < "$work/scores.txt" > /dev/null
for _ in 1 2 3; do
    measure tallimer "$TALLIMER_BUILD/cli/tallimer-report" --json "$work/scores.txt"
    measure datamash datamash count 1 sum 1 mean 1 min 1 max 1 pvar 1 pstdev 1
done | tee "$work/results"

awk -v size="$size" '
    $1 == "tallimer" { t += $2; if ($3 > tm) tm = $3; n++ }
    $1 == "datamash" { d += $2; if ($3 > dm) dm = $3 }
    END {
        printf "file: %.1f MiB\n", size / 1048576
        printf "tallimer-report: %.2f s mean, peak %.1f MiB\n", t / n, tm / 1024
        printf "datamash:        %.2f s mean, peak %.1f MiB\n", d / n, dm / 1024
        printf "ratio: tallimer-report is %.1f times faster\n", d / t
    }' "$work/results"
echo "tallimer-report: $(cat "$work/out.tallimer")"
echo "datamash:        $(cat "$work/out.datamash")"

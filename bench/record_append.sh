#!/usr/bin/env bash
# One save onto a large record file: wall time and peak resident memory of
# `tallimer-report --record`, which should not grow with the file's size.
# Usage: bench/record_append.sh [MIB]   (default 200 MiB of earlier records)
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"

mib=${1:-200}
tallimer_install_missing "${TALLIMER_PACKAGES[@]}" time
tallimer_build "$TALLIMER_BUILD" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '85\n90.5\n77\n' > "$work/scores.txt"
for size in 1 "$mib"; do
    head -c "$((size * 1048576))" /dev/zero | tr '\0' 'x' | fold -w 78 | sed 's/$/\r/' > "$work/rec.txt"
    for round in 1 2 3; do
        /usr/bin/time -f "%e %M" -o "$work/time" \
            "$TALLIMER_BUILD/cli/tallimer-report" --record "$work/rec.txt" "$work/scores.txt" > /dev/null
        read -r seconds kib < "$work/time"
        echo "record file ${size} MiB, round $round: ${seconds} s, peak ${kib} KiB"
    done
done

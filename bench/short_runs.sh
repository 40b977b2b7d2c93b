#!/usr/bin/env bash
# Short runs: tallimer-report on 50 scores and on a 3 000-row table against
# datamash and mawk, under C.UTF-8 and zh_CN.UTF-8: wall times with
# hyperfine, and the instructions of whole runs with callgrind.
# Usage: bench/short_runs.sh [ROUNDS]   (default 5)
# TALLIMER_BEFORE=FILE adds the runs of another build of tallimer-report.
#
# A round is one hyperfine run of every command (--warmup 20 --runs 300),
# in an order turned by one each round, so that a drift of the machine's
# speed touches them all alike; the figures pool the rounds. hyperfine, and
# so every command it starts, is pinned to core 1. datamash reads standard
# input only, and hyperfine 1.15 gives its commands none, so every tool also
# runs as `sh -c 'exec TOOL < FILE'`, next to that shell starting /bin/true:
# the same shell in each of those rows.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"

rounds=${1:-5}
tallimer_install_missing "${TALLIMER_PACKAGES[@]}" hyperfine datamash mawk valgrind python3 util-linux
tallimer_build "$TALLIMER_BUILD" >/dev/null
now=$TALLIMER_BUILD/cli/tallimer-report
before=${TALLIMER_BEFORE:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$TALLIMER_ROOT/bench/generate_scores.py" 50 "$work/s50.txt"
python3 "$TALLIMER_ROOT/bench/generate_table.py" 3000 "$work/t3000.csv" 20

# commands KIND: "name<TAB>command" lines for the scores or the table, in
# hyperfine's quoting; inside `sh -c '...'` the awk program is in double
# quotes, its $ escaped.
# shellcheck disable=SC2016 # the $ are awk's, not the shell's
commands() {
    local file options datamash awk awk_sh
    if [ "$1" = scores ]; then
        file=$work/s50.txt options=--json datamash="sum 1"
        awk="mawk '{s+=\$1}END{print s}'" awk_sh='mawk "{s+=\$1}END{print s}"'
    else
        file=$work/t3000.csv options="--column 数学 --json" datamash="-t, -H sum 3"
        awk="mawk -F, 'NR>1{s+=\$3}END{print s}'" awk_sh='mawk -F, "NR>1{s+=\$3}END{print s}"'
    fi
    printf '%s\t%s\n' \
        "sh: /bin/true" "sh -c 'exec /bin/true < $file'" \
        "sh: tallimer-report" "sh -c 'exec $now $options < $file'" \
        "sh: datamash" "sh -c 'exec datamash $datamash < $file'" \
        "sh: mawk" "sh -c 'exec $awk_sh < $file'" \
        "/bin/true" "/bin/true" \
        "tallimer-report" "$now $options $file" \
        "mawk" "$awk $file"
    if [ -n "$before" ]; then
        printf '%s\t%s\n' \
            "sh: tallimer-report before" "sh -c 'exec $before $options < $file'" \
            "tallimer-report before" "$before $options $file"
    fi
}

for locale in C.UTF-8 zh_CN.UTF-8; do
    for kind in scores table; do
        mapfile -t lines < <(commands "$kind")
        for ((round = 0; round < rounds; round++)); do
            args=()
            for ((i = 0; i < ${#lines[@]}; i++)); do
                line=${lines[(i + round) % ${#lines[@]}]}
                args+=(-n "${line%%$'\t'*}" "${line#*$'\t'}")
            done
            cut -d' ' -f1 /proc/loadavg >>"$work/load.$locale.$kind"
            if ! LANG=$locale taskset -c 1 hyperfine -N --warmup 20 --runs 300 --style none \
                --export-json "$work/$locale.$kind.$round.json" "${args[@]}" >/dev/null 2>"$work/err"; then
                cat "$work/err" >&2
                exit 1
            fi
        done
        cut -d' ' -f1 /proc/loadavg >>"$work/load.$locale.$kind"
    done
done

python3 - "$work" <<'PY'
import glob, json, os, statistics, sys
work = sys.argv[1]
for locale in ("C.UTF-8", "zh_CN.UTF-8"):
    for kind in ("scores", "table"):
        pooled, medians = {}, {}
        for path in sorted(glob.glob(os.path.join(work, f"{locale}.{kind}.*.json"))):
            for result in json.load(open(path))["results"]:
                pooled.setdefault(result["command"], []).extend(result["times"])
                medians.setdefault(result["command"], []).append(result["median"])
        load = [float(x) for x in open(os.path.join(work, f"load.{locale}.{kind}"))]
        print(f"{locale}, {'50 scores' if kind == 'scores' else '3 000-row table'}"
              f" (load average {min(load):.2f}-{max(load):.2f}):")
        for name in sorted(pooled, key=lambda n: (not n.startswith("sh:"), n)):
            t = [1000 * x for x in pooled[name]]
            m = [1000 * x for x in medians[name]]
            print(f"  {name:27} median {statistics.median(t):5.2f} ms, {min(t):5.2f}-{max(t):6.2f}"
                  f" ({len(t)} runs; the rounds' medians {min(m):.2f}-{max(m):.2f})")
PY

# callgrind counts the instructions of a whole run, the dynamic loader's
# included: the same on every run, whatever the load.
count() { # LANG command...
    local lang=$1; shift
    LANG=$lang valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : //p'
}
line() { printf '  %s: %s\n' "$1" "$2"; }
echo "instructions (callgrind):"
for build in "$now" ${before:+"$before"}; do
    label=tallimer-report
    [ "$build" = "$now" ] || label="tallimer-report before"
    line "$label --json, 50 scores, C.UTF-8" "$(count C.UTF-8 "$build" --json "$work/s50.txt")"
    line "$label --json, 50 scores, zh_CN.UTF-8" "$(count zh_CN.UTF-8 "$build" --json "$work/s50.txt")"
    line "$label, report block, 50 scores, zh_CN.UTF-8" "$(count zh_CN.UTF-8 "$build" "$work/s50.txt")"
    line "$label --column 数学 --json, table" "$(count C.UTF-8 "$build" --column 数学 --json "$work/t3000.csv")"
done
line "datamash sum 1, 50 scores" "$(count C.UTF-8 datamash sum 1 <"$work/s50.txt")"
line "datamash -t, -H sum 3, table" "$(count C.UTF-8 datamash -t, -H sum 3 <"$work/t3000.csv")"
# shellcheck disable=SC2016 # awk's fields
line "mawk, 50 scores" "$(count C.UTF-8 mawk '{s+=$1}END{print s}' "$work/s50.txt")"
# shellcheck disable=SC2016 # awk's fields
line "mawk -F, table" "$(count C.UTF-8 mawk -F, 'NR>1{s+=$3}END{print s}' "$work/t3000.csv")"
line "/bin/true" "$(count C.UTF-8 /bin/true)"

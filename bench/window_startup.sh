#!/usr/bin/env bash
# Start-up of the main window against a bare Qt window of the same size, on
# a real X server: wall time to the first exposed window (hyperfine) and peak
# resident memory (/usr/bin/time), both on the same machine in one run.
# Usage: bench/window_startup.sh
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
tallimer_install_missing "${TALLIMER_PACKAGES[@]}" hyperfine time
tallimer_build >/dev/null

if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside
fi
probe=$TALLIMER_BUILD/bench/startup_probe
export HOME=$(mktemp -d) XDG_RUNTIME_DIR=$HOME
hyperfine -N --warmup 3 --runs 30 --export-json "$HOME/startup.json" "$probe bare" "$probe tallimer"
for mode in bare tallimer; do
    for _ in 1 2 3; do /usr/bin/time -f "%M" "$probe" "$mode" 2>&1 >/dev/null | tail -n 1; done |
        sort -n | tail -n 1 | awk -v m="$mode" '{ printf "%s peak %.1f MiB\n", m, $1 / 1024 }'
done
python3 - "$HOME/startup.json" <<'PY'
import json, sys
runs = {r["command"].split()[-1]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
print("start-up ratio tallimer / bare: %.2f" % (runs["tallimer"] / runs["bare"]))
PY

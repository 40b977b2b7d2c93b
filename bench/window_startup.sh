#!/usr/bin/env bash
# Start-up of the main window against a bare Qt window of the same size, on
# a real X server: wall time from process start to the first exposed window,
# and peak resident memory, both on the same machine in one run. The two
# programs run alternately, so that a drift of the machine's speed touches
# both alike; the figures are medians.
# Usage: bench/window_startup.sh [PAIRS]   (default 60)
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"

if [ "${1:-}" != "--inside" ]; then
    tallimer_install_missing "${TALLIMER_PACKAGES[@]}" libbenchmark-dev xvfb xauth time
    tallimer_build "$TALLIMER_BUILD" -DTALLIMER_BENCH=ON >/dev/null
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "${1:-60}"
fi
HOME=$(mktemp -d)
export HOME XDG_RUNTIME_DIR=$HOME
python3 - "$TALLIMER_BUILD/bench/startup_probe" "$2" <<'PY'
import statistics, subprocess, sys, time
probe, pairs = sys.argv[1], int(sys.argv[2])
times = {"bare": [], "tallimer": []}
peaks = {"bare": [], "tallimer": []}
for i in range(pairs + 3):
    for mode in ("bare", "tallimer"):
        start = time.perf_counter()
        done = subprocess.run([probe, mode], capture_output=True, text=True)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit("%s failed: %s" % (mode, done.stderr))
        if i >= 3:  # the first rounds warm the caches
            times[mode].append(elapsed)
        if i < 3:  # memory, measured apart so that the timer adds nothing to the times
            measured = subprocess.run(["/usr/bin/time", "-f", "%M", probe, mode], capture_output=True, text=True)
            peaks[mode].append(int(measured.stderr.split()[-1]))
for mode in ("bare", "tallimer"):
    print("%-8s median %.1f ms (quartiles %.1f-%.1f), peak %.1f MiB" % (
        mode, 1000 * statistics.median(times[mode]),
        1000 * statistics.quantiles(times[mode])[0], 1000 * statistics.quantiles(times[mode])[2],
        max(peaks[mode]) / 1024))
ratio = statistics.median(times["tallimer"]) / statistics.median(times["bare"])
extra = (max(peaks["tallimer"]) - max(peaks["bare"])) / 1024
print("start-up ratio tallimer / bare: %.2f (target at most 1.3)" % ratio)
print("peak memory above bare: %.1f MiB (target at most 15)" % extra)
PY

#!/usr/bin/env python3
"""Short runs side by side: each command once per round, in turn, so that
the machine's changing load falls on all of them alike; prints each one's
median and range in milliseconds.

Usage: startup_pairs.py ROUNDS INPUT LABEL=COMMAND...
Every COMMAND (split at blanks) reads INPUT on standard input; its output
is thrown away. Pin the whole script to one core with taskset for steadier
figures.
"""
import statistics
import subprocess
import sys
import time

rounds, path = int(sys.argv[1]), sys.argv[2]
commands = [(label, command.split()) for label, command in (a.split("=", 1) for a in sys.argv[3:])]
times = {label: [] for label, _ in commands}
for _ in range(rounds):
    for label, command in commands:
        with open(path, "rb") as stdin:
            start = time.perf_counter_ns()
            subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, check=True, close_fds=False)
            times[label].append((time.perf_counter_ns() - start) / 1e6)
for label, _ in commands:
    t = times[label]
    print(f"{label}: median {statistics.median(t):.2f} ms, {min(t):.2f}-{max(t):.2f} ms, {len(t)} runs")

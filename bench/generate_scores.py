#!/usr/bin/env python3
"""Writes COUNT scores, one a line: integers 0-100 and one-decimal fractions,
by default 40 % fractions. Usage: generate_scores.py COUNT FILE [SEED [SHARE]]
where SHARE is the fractions' share (0.75 for the speed figures)."""
import random
import sys

count, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
share = float(sys.argv[4]) if len(sys.argv) > 4 else 0.4
with open(path, "w") as f:
    chunk = []
    for i in range(count):
        if rng.random() >= share:
            chunk.append("%d\n" % rng.randint(0, 100))
        else:
            chunk.append("%d.%d\n" % (rng.randint(0, 99), rng.randint(0, 9)))
        if len(chunk) == 100000:
            f.write("".join(chunk))
            chunk = []
    f.write("".join(chunk))

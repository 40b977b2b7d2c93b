#!/usr/bin/env python3
"""A whole exam as a spreadsheet export: class, student, three subjects.

Usage: generate_table.py ROWS FILE [CLASSES [SEED]]
Rows go to random classes (class 0001 .. CLASSES); scores have one decimal.
"""
import random
import sys

rows, path = int(sys.argv[1]), sys.argv[2]
classes = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
random.seed(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
with open(path, "w", encoding="utf-8", newline="") as out:
    out.write("班级,学号,数学,语文,英语\n")
    chunk = []
    for i in range(rows):
        scores = ["%d.%d" % (random.randrange(101), random.randrange(10)) for _ in range(3)]
        chunk.append("C%04d,%d,%s\n" % (random.randrange(classes) + 1, i, ",".join(scores)))
        if len(chunk) == 100000:
            out.write("".join(chunk))
            chunk.clear()
    out.write("".join(chunk))

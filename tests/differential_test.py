#!/usr/bin/env python3
"""Random score lists through tallimer-report --json and through the exact
reference (reference.py); every text must agree to the last digit.

Usage: differential_test.py TALLIMER_REPORT [LISTS] [SEED]"""

import json
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference  # noqa: E402


def typical(rng):
    kind = rng.random()
    if kind < 0.5:
        return str(rng.randint(0, 100))
    if kind < 0.8:
        return "%d.%d" % (rng.randint(0, 100), rng.randint(0, 9))
    if kind < 0.95:
        return "%d.%02d" % (rng.randint(0, 100), rng.randint(0, 99))
    return "%d.%06d" % (rng.randint(0, 150), rng.randint(0, 999999))


def unusual(rng):
    kind = rng.randrange(12)
    digits = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    if kind == 0:
        return "-" + typical(rng)
    if kind == 1:
        return "%s%sE%s%d" % (digits(rng.randint(1, 4)), rng.choice(["", "."]), rng.choice(["", "+", "-"]),
                              rng.randint(0, 20))
    if kind == 2:
        return digits(rng.randint(18, 30))                       # beyond 2^64 while accumulating
    if kind == 3:
        return "0." + digits(rng.randint(15, 40))
    if kind == 4:
        return digits(rng.randint(1, 3)) + "." + digits(rng.randint(10, 25))
    if kind == 5:
        return " " * rng.randint(0, 3) + typical(rng) + " " * rng.randint(0, 3)
    if kind == 6:
        return rng.choice([".", "5.", ".5", "+7", "-0", "0E9", "1e-7", "99.99999999999999"])
    if kind == 7:
        return str(rng.randint(10 ** 14, 10 ** 18))
    if kind == 8:
        return "%d.%d" % (rng.randint(100000, 10 ** 9), rng.randint(0, 999))
    if kind == 9:
        return "1e-%d" % rng.randint(300, 330)
    if kind == 10:
        return "%dE%d" % (rng.randint(1, 9), rng.randint(15, 18))
    return typical(rng)


def make_list(rng):
    n = rng.choice([1, 2, 3, 5, 10, 40, 200])
    weird = rng.random() < 0.4
    return [unusual(rng) if weird and rng.random() < 0.5 else typical(rng) for _ in range(n)]


def run_tool(tool, items, lang, folder):
    path = os.path.join(folder, "scores.txt")
    with open(path, "w") as f:
        f.write("\n".join(items) + "\n")
    env = {"LANG": lang, "PATH": "/usr/bin:/bin"}
    return subprocess.run([tool, "--json", path], capture_output=True, text=True, env=env)


def main():
    tool = sys.argv[1]
    lists = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20101225
    rng = random.Random(seed)
    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(lists):
            items = make_list(rng)
            comma = rng.random() < 0.15
            if comma:
                items = [t.replace(".", ",") for t in items]
            mark, lang = (",", "de_DE.UTF-8") if comma else (".", "C")
            try:
                expected = reference.as_json(reference.results(items, mark))
                status = 0
            except reference.Invalid:
                expected, status = None, 1
            except (reference.Overflow, reference.InvalidOp):
                expected, status = None, 1
            done = run_tool(tool, items, lang, folder)
            ok = done.returncode == status
            if ok and status == 0:
                got = json.loads(done.stdout)
                ok = got == expected
                if not ok:
                    diff = {k: (got[k], expected[k]) for k in expected if got[k] != expected[k]}
                    print("MISMATCH (tool, reference) %s for %r" % (diff, items))
            elif not ok:
                print("STATUS %d (expected %d) %s for %r" % (done.returncode, status, done.stderr, items))
            passed += ok
            failed += not ok
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The figures an exam office reads beyond the fourteen, from
tallimer-report --json and --one-point, and the workbook of --xlsx as
openpyxl reads it, against an exact reference written
here with Python's fractions and a plain sort: 三率一分 with their counts,
均分差 and 超均率, the ranks by each rate, 难度 and 区分度, the segments and
the whole grade's 一分一段.

The exam has three subjects marked out of 150, 120 and 100, a score at
every line and half a point below it, ties between classes at a rate,
absent marks and blanks, decimals of .5 and .25, and a class whose every
student was absent.

Usage: exam_figures_test.py TALLIMER_REPORT"""

import csv
import io
import json
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference  # noqa: E402

SUBJECTS = [("数学", 150), ("语文", 120), ("英语", 100)]
RATES = [("excellent", False), ("good", False), ("pass", False), ("low", True)]
DEFAULT_SHARES = {"excellent": 85, "good": 75, "pass": 60, "low": 40}


def exam_rows(rng):
    """Rows of 班级, 学号 and one score text per subject ('' or 缺考 for
    absent)."""
    rows = []
    number = 0
    for unit, size in [("1班", 14), ("2班", 14), ("3班", 9), ("4班", 3)]:
        for i in range(size):
            number += 1
            cells = [unit, str(number)]
            for _, full in SUBJECTS:
                if unit == "4班":
                    cells.append(rng.choice(["缺考", ""]))
                    continue
                lines = [Fraction(share * full, 100) for share in (85, 75, 60, 40)]
                kind = rng.random()
                if i < 8:
                    # At a line, or half a point under it: the ties the
                    # rates must take on the right side.
                    line = lines[i % 4]
                    value = line if i < 4 else line - Fraction(1, 2)
                elif kind < 0.1:
                    cells.append(rng.choice(["缺考", ""]))
                    continue
                elif kind < 0.3:
                    value = Fraction(rng.randint(0, full * 4), 4)
                else:
                    value = Fraction(rng.randint(0, full * 2), 2)
                cells.append(decimal_text(value))
            rows.append(cells)
    return rows


def decimal_text(value):
    for places in range(4):
        scaled = value * 10 ** places
        if scaled.denominator == 1:
            whole = str(scaled.numerator).rjust(places + 1, "0")
            return whole[:len(whole) - places] + ("." + whole[-places:] if places else "")
    raise ValueError(value)


def ranks(values, fewer_first):
    """Competition ranks of the values (None for a class without scores)."""
    present = [v for v in values if v is not None]
    out = []
    for v in values:
        if v is None:
            out.append(None)
        elif fewer_first:
            out.append(1 + sum(1 for w in present if w < v))
        else:
            out.append(1 + sum(1 for w in present if w > v))
    return out


def expected_subject(scores_by_unit, full, shares, step):
    """unit -> the expected new fields, the whole grade's under 全年级."""
    units = list(scores_by_unit)
    grade = [x for unit in units for x in scores_by_unit[unit]]
    grade_mean = Fraction(sum(grade), len(grade))
    out = {}
    rates = {}
    for unit in units + ["全年级"]:
        xs = grade if unit == "全年级" else scores_by_unit[unit]
        n = len(xs)
        fields = {}
        counts = {}
        for name, below in RATES:
            line = Fraction(shares[name] * full, 100)
            count = sum(1 for x in xs if (x < line if below else x >= line))
            counts[name] = count
            fields[name + "_count"] = count
            if name != "pass":
                fields[name + "_rate"] = reference.format_exact(Fraction(100 * count, n)) if n else None
        if n:
            mean = Fraction(sum(xs), n)
            tail = (27 * n + 50) // 100
            ordered = sorted(xs)
            fields["difficulty"] = reference.format_exact(mean / full)
            fields["discrimination"] = (reference.format_exact((sum(ordered[-tail:]) - sum(ordered[:tail]))
                                                               / tail / full) if tail else None)
            if unit != "全年级":
                fields["mean_gap"] = reference.format_exact(mean - grade_mean)
                fields["mean_gap_rate"] = reference.format_exact((mean - grade_mean) / grade_mean * 100)
        else:
            fields.update(difficulty=None, discrimination=None)
            if unit != "全年级":
                fields.update(mean_gap=None, mean_gap_rate=None)
        if unit == "全年级":
            fields.update(mean_gap=None, mean_gap_rate=None)
        bounds = list(range(full - step, 0, -step))
        segments = []
        above = 0
        upper = None
        for lower in bounds + [None]:
            reached = sum(1 for x in xs if lower is None or x >= lower)
            segments.append({"from": lower, "to": upper, "count": reached - above, "cumulative": reached})
            above = reached
            upper = lower
        fields["segments"] = segments
        out[unit] = fields
        rates[unit] = {name: (Fraction(counts[name], n) if n else None) for name, _ in RATES}
    for name, below in RATES:
        shown = ranks([rates[unit][name] for unit in units], below)
        for unit, rank in zip(units, shown):
            out[unit].setdefault("rate_ranks", {})[name] = rank
    out["全年级"]["rate_ranks"] = {name: None for name, _ in RATES}
    return out


def one_point(grade):
    """The whole grade's every score, highest first, with its counts."""
    rows = []
    cumulative = 0
    for value in sorted(set(grade), reverse=True):
        count = grade.count(value)
        cumulative += count
        rows.append([reference.format_exact(value), str(count), str(cumulative),
                     reference.format_exact(Fraction(100 * cumulative, len(grade)))])
    return rows


def run(tool, path, extra):
    marks = ",".join("%s=%d" % subject for subject in SUBJECTS)
    result = subprocess.run([tool, "--subjects", "--group", "班级", "--total", "--full-mark", marks, "--json"]
                            + extra + [path], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("tallimer-report failed: %s" % result.stderr)
    return json.loads(result.stdout)


RATE_CELLS = [("优秀人数", "excellent_count"), ("优秀率", "excellent_rate"), ("良好人数", "good_count"),
              ("良好率", "good_rate"), ("及格人数", "pass_count"), ("及格率", "pass_rate"),
              ("低分人数", "low_count"), ("低分率", "low_rate"), ("均分差", "mean_gap"),
              ("超均率", "mean_gap_rate"), ("难度", "difficulty"), ("区分度", "discrimination"), ("名次", "rank")]
RANK_CELLS = [("优秀率名次", "excellent"), ("良好率名次", "good"), ("及格率名次", "pass"), ("低分率名次", "low")]


def as_number(value):
    """A JSON figure as the workbook holds it: a text as its number."""
    return None if value is None else float(value)


def check_workbook(path, objects):
    """Every figure beyond the fourteen in each subject's 分析 sheet, as
    openpyxl reads it, equal to the JSON's (which the reference checked)."""
    import openpyxl
    book = openpyxl.load_workbook(path)
    failures = 0
    for subject, _ in SUBJECTS:
        sheet = book[subject + " 分析"]
        rows = [list(row) for row in sheet.iter_rows(values_only=True)]
        tables = [i for i, row in enumerate(rows) if row and row[0] == "单位名称"]
        header = rows[tables[0]]
        by_unit = {o["unit"]: o for o in objects if o["subject"] == subject}
        for row in rows[tables[0] + 1:tables[1] - 1]:
            obj = by_unit[row[0]]
            for caption, key in RATE_CELLS:
                want = obj.get(key)
                want = want if isinstance(want, int) or want is None else as_number(want)
                if row[header.index(caption)] != want:
                    failures += 1
                    print("%s %s %s: workbook %r, JSON %r" % (subject, row[0], caption, row[header.index(caption)], want))
            for caption, key in RANK_CELLS:
                if row[header.index(caption)] != obj["rate_ranks"][key]:
                    failures += 1
                    print("%s %s %s differs" % (subject, row[0], caption))
        for table, field in ((1, "count"), (2, "cumulative")):
            start = tables[table]
            for row in rows[start + 1:start + 1 + len(by_unit)]:
                got = [int(cell) for cell in row[1:] if cell is not None]
                want = [segment[field] for segment in by_unit[row[0]]["segments"]]
                if got != want:
                    failures += 1
                    print("%s %s segments' %s: workbook %r, JSON %r" % (subject, row[0], field, got, want))
    return failures


def check(tool, folder, rows, shares, step, extra):
    path = os.path.join(folder, "exam.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["班级", "学号"] + [name for name, _ in SUBJECTS])
        writer.writerows(rows)
    table = os.path.join(folder, "one_point.csv")
    workbook = os.path.join(folder, "analysis.xlsx")
    got = run(tool, path, extra + ["--one-point", table, "--xlsx", workbook])
    failures = 0
    expected_table = []
    for column, (subject, full) in enumerate(SUBJECTS):
        scores = {}
        for row in rows:
            text = row[2 + column]
            scores.setdefault(row[0], [])
            if text not in ("", "缺考"):
                scores[row[0]].append(Fraction(text))
        expected = expected_subject(scores, full, shares, step)
        for obj in got:
            if obj["subject"] != subject:
                continue
            for key, value in expected[obj["unit"]].items():
                if obj.get(key) != value:
                    failures += 1
                    print("%s %s %s: got %r, expected %r" % (subject, obj["unit"], key, obj.get(key), value))
        grade = [x for xs in scores.values() for x in xs]
        expected_table += [[subject] + row for row in one_point(grade)]
    failures += check_workbook(workbook, got)
    with open(table, encoding="utf-8-sig", newline="") as f:
        got_table = list(csv.reader(f))
    if got_table[0] != ["科目", "分数", "人数", "累计人数", "累计比例"] or got_table[1:] != expected_table:
        failures += 1
        print("one-point table differs:\n%r\n%r" % (got_table[1:6], expected_table[:5]))
    # The same table as a workbook of its own, and as sheets of --xlsx's.
    alone = os.path.join(folder, "one_point.xlsx")
    run(tool, path, extra + ["--one-point", alone])
    failures += check_one_point_sheets(alone, expected_table, alone=True)
    failures += check_one_point_sheets(workbook, expected_table, alone=False)
    return failures


def check_one_point_sheets(path, expected_table, alone):
    import openpyxl
    book = openpyxl.load_workbook(path)
    names = [subject + " 一分一段" for subject, _ in SUBJECTS]
    if (book.sheetnames if alone else book.sheetnames[-len(names):]) != names:
        print("%s: sheets %r" % (path, book.sheetnames))
        return 1
    got = []
    for subject, _ in SUBJECTS:
        rows = list(book[subject + " 一分一段"].iter_rows(values_only=True))
        if list(rows[0]) != ["分数", "人数", "累计人数", "累计比例"]:
            print("%s: header %r" % (path, rows[0]))
            return 1
        got += [[subject] + list(row) for row in rows[1:]]
    want = [[s, float(score), int(count), int(cumulative), float(share)]
            for s, score, count, cumulative, share in expected_table]
    if got != want:
        print("%s: one-point sheets differ:\n%r\n%r" % (path, got[:3], want[:3]))
        return 1
    return 0


def main():
    tool = sys.argv[1]
    rng = random.Random(35)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for trial in range(3):
            rows = exam_rows(rng)
            failures += check(tool, folder, rows, DEFAULT_SHARES, 10, [])
            shares = {"excellent": 90, "good": 80, "pass": 60, "low": 30}
            failures += check(tool, folder, rows, shares, 15, ["--rates", "优秀=90,良好=80,低分=30", "--step", "15"])
    if failures:
        raise SystemExit("%d figures differ" % failures)
    print("every figure agrees")


if __name__ == "__main__":
    main()

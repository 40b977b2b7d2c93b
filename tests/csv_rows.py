#!/usr/bin/env python3
"""The rows of delimited tables as Python's own csv module reads them, in
strict mode, so that the table scanner is checked against a reader it shares
nothing with.

Usage: csv_rows.py FILE...

For each FILE (UTF-8, cells separated by commas): a line "LINE: CELLS" for
each row, LINE where the row starts and CELLS its cells as a JSON list; then
"error at line LINE" if the quoting is malformed, LINE as the reader counts
it; then "end". Blank lines hold no row."""

import csv
import json
import sys


def main():
    out = []
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8", newline="") as f:
            reader = csv.reader(f, strict=True)
            # The reader counts the lines a row ENDS on: the next row starts
            # on the line after.
            ended = 0
            try:
                for row in reader:
                    if row:
                        out.append("%d: %s\n" % (ended + 1, json.dumps(row, ensure_ascii=False)))
                    ended = reader.line_num
            except csv.Error:
                out.append("error at line %d\n" % reader.line_num)
        out.append("end\n")
    sys.stdout.buffer.write("".join(out).encode("utf-8"))


if __name__ == "__main__":
    main()

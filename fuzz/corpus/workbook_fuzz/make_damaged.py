#!/usr/bin/python3
"""Writes the damaged .xls seeds of the workbook harness into this folder,
each a copy of a fixture LibreOffice wrote (tests/fixtures/workbook) with a
few bytes changed:

looping_chain.xls: exam.xls with the first sector of its Workbook stream's
chain leading back to itself.
sst_length_ffff.xls: school.xls with the first shared string's count of
characters made 0xFFFF.
cell_length_ffff.xls: school.xls with its first LABELSST record's length
made 0xFFFF.

The web page and Excel 2003 XML seeds beside them (page_spans.html,
page_nested.html, excel2003_merges.xml) were written by hand, small and
dense: a charset named by meta, rowspan="0", colspan, a nested table, a
script that holds a table's tags, a NUL; GB2312 declared, a hidden
worksheet, ss:Index, merges both ways, every Data type, a comment, rich
text.

Usage: make_damaged.py"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "..", "tests", "fixtures", "workbook")


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return bytearray(f.read())


def only(data, pattern):
    """Where pattern stands in data, once: LibreOffice writes the stream's
    records in order, so a record's bytes stand together in the file."""
    at = data.find(pattern)
    assert at >= 0 and data.find(pattern, at + 1) < 0, pattern
    return at


def looping_chain():
    data = fixture("exam.xls")
    size = 1 << struct.unpack_from("<H", data, 30)[0]
    directory = 512 + struct.unpack_from("<I", data, 48)[0] * size
    name = "Workbook".encode("utf-16-le")
    entry = directory + only(data[directory:directory + size], name)
    start = struct.unpack_from("<I", data, entry + 116)[0]
    per_sector = size // 4
    fat_sector = struct.unpack_from("<I", data, 76 + 4 * (start // per_sector))[0]
    struct.pack_into("<I", data, 512 + fat_sector * size + 4 * (start % per_sector), start)
    return data


def sst_length_ffff():
    data = fixture("school.xls")
    sst = only(data, b"\xfc\x00\x16\x01")
    struct.pack_into("<H", data, sst + 4 + 8, 0xFFFF)
    return data


def cell_length_ffff():
    data = fixture("school.xls")
    label = data.find(b"\xfd\x00\x0a\x00")
    assert label >= 0
    struct.pack_into("<H", data, label + 2, 0xFFFF)
    return data


def main():
    for name, make in [("looping_chain.xls", looping_chain), ("sst_length_ffff.xls", sst_length_ffff),
                       ("cell_length_ffff.xls", cell_length_ffff)]:
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A whole year's exam as an .xlsx sheet, written by xlsxwriter: 学号, 姓名,
班级 and three subjects with one-decimal scores, one row a student. Names
and classes are shared strings, as Excel stores them; names are all
different, so the shared-string table grows with the rows.

Usage: generate_workbook.py ROWS FILE [SEED]
Needs python3-xlsxwriter (run it with /usr/bin/python3).
"""
import random
import sys

import xlsxwriter

rows, path = int(sys.argv[1]), sys.argv[2]
random.seed(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"
GIVEN = "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英"
book = xlsxwriter.Workbook(path)
sheet = book.add_worksheet("成绩")
sheet.write_row(0, 0, ["学号", "姓名", "班级", "语文", "数学", "英语"])
for i in range(1, rows + 1):
    name = random.choice(SURNAMES) + random.choice(GIVEN) + random.choice(GIVEN) + str(i)
    sheet.write_number(i, 0, 2023000000 + i)
    sheet.write_string(i, 1, name)
    sheet.write_string(i, 2, "%d班" % random.randrange(1, 41))
    for column in range(3, 6):
        sheet.write_number(i, column, random.randrange(1001) / 10)
book.close()

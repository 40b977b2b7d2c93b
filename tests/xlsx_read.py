"""A workbook as openpyxl reads it, one tab-separated record a line, for the
workbook tests to check: what a spreadsheet program other than the writer's
own library finds in the file.

  sheet  NAME  FROZEN-AT
  cell   SHEET  A1  TYPE  NUMBER-FORMAT  BOLD  VALUE
  width  SHEET  COLUMN  WIDTH
  chart  SHEET  KIND  TITLE  X-AXIS-TITLE  Y-AXIS-TITLE  SERIES  ANCHOR
  series SHEET  NAME  CATEGORIES  VALUES

A number's value is Python's shortest text that reads back as the same
double. A chart's title, its series' names, categories and values are given
as the cells their references point to hold (lists joined by "|"), so a
reference to a wrong sheet or range shows. Tabs, line breaks and
backslashes in texts are escaped as \\t, \\n and \\\\.
"""

import re
import sys

import openpyxl
from openpyxl.utils.cell import range_boundaries

REFERENCE = re.compile(r"^(?:'(?P<quoted>(?:[^']|'')*)'|(?P<plain>[^'!]+))!(?P<cells>.+)$")


def escaped(text):
    return str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def record(*fields):
    print("\t".join(escaped(field) for field in fields))


def shown(value):
    if value is None:
        return ""
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return repr(float(value))
    return str(value)


def referenced(book, formula):
    """The values of the cells a chart's reference points to."""
    match = REFERENCE.match(formula)
    if not match:
        return "unreadable reference " + formula
    name = match.group("quoted").replace("''", "'") if match.group("quoted") is not None else match.group("plain")
    if name not in book.sheetnames:
        return "no sheet " + name
    first_column, first_row, last_column, last_row = range_boundaries(match.group("cells").replace("$", ""))
    sheet = book[name]
    return "|".join(shown(sheet.cell(row=r, column=c).value)
                    for r in range(first_row, last_row + 1) for c in range(first_column, last_column + 1))


def text_of(book, title):
    """A chart's or an axis' title: its own text, or what its cell holds."""
    if title is None or title.tx is None:
        return ""
    if title.tx.strRef is not None:
        return referenced(book, title.tx.strRef.f)
    if title.tx.rich is not None:
        return "".join(run.t for paragraph in title.tx.rich.p for run in (paragraph.r or []))
    return ""


def series_reference(data):
    if data is None:
        return None
    for kind in ("strRef", "numRef"):
        reference = getattr(data, kind, None)
        if reference is not None:
            return reference.f
    return None


def main(path):
    book = openpyxl.load_workbook(path)
    for sheet in book.worksheets:
        record("sheet", sheet.title, sheet.freeze_panes or "")
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                record("cell", sheet.title, cell.coordinate, cell.data_type, cell.number_format,
                       int(bool(cell.font.b)), shown(cell.value))
        for letter, dimension in sorted(sheet.column_dimensions.items()):
            if dimension.customWidth:
                record("width", sheet.title, letter, dimension.width)
        for chart in sheet._charts:
            kind = "%s %s %s" % (chart.tagname, getattr(chart, "type", ""), getattr(chart, "grouping", ""))
            anchor = chart.anchor._from
            record("chart", sheet.title, kind, text_of(book, chart.title), text_of(book, chart.x_axis.title),
                   text_of(book, chart.y_axis.title), len(chart.series),
                   "%s%d" % (openpyxl.utils.get_column_letter(anchor.col + 1), anchor.row + 1))
            for series in chart.series:
                name = series.tx.strRef.f if series.tx is not None and series.tx.strRef is not None else None
                record("series", sheet.title, referenced(book, name) if name else "",
                       referenced(book, series_reference(series.cat) or "?"),
                       referenced(book, series_reference(series.val) or "?"))


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/python3
"""Writes small hostile workbooks: each a few kilobytes or megabytes of
ZIP whose XML was made to make a reader take gigabytes or hours (elements
nested hundreds of thousands deep, merged ranges by the million, empty
shared strings by the billion, one text of a gigabyte, rows and cells
repeated over the whole grid). workbook_bombs_test reads the small forms,
just past each limit; bench/workbook_bombs.sh reads the full forms, as
large as the attacks that were seen.

Usage: workbook_bombs.py FOLDER [small|full]
Prints the name of each file it wrote, one a line.

Only the standard library: the parts are streamed through zipfile's
deflate, so a gigabyte of XML never stands in memory.
"""

import os
import sys
import zipfile

SHEET_HEAD = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
)
MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
REL_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"

ODS_HEAD = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3">'
    '<office:body><office:spreadsheet><table:table table:name="成绩">'
)
ODS_TAIL = "</table:table></office:spreadsheet></office:body></office:document-content>"

# Written to the deflater this many bytes at a time.
CHUNK = 1 << 20


def repeated(piece, count):
    """piece count times, in chunks of about CHUNK bytes."""
    per_chunk = max(1, CHUNK // len(piece))
    block = piece * per_chunk
    while count >= per_chunk:
        yield block
        count -= per_chunk
    if count:
        yield piece * count


def write_part(archive, name, pieces):
    info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    with archive.open(info, "w", force_zip64=True) as part:
        for piece in pieces:
            part.write(piece.encode() if isinstance(piece, str) else piece)


def write_xlsx(path, sheet, shared_strings=None, workbook=None):
    """A workbook of one sheet, 成绩; sheet and shared_strings are
    iterables of the parts' text, and workbook of the workbook part's in
    place of the usual one."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        write_part(archive, "_rels/.rels", [
            f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL_TYPE}officeDocument" Target="xl/workbook.xml"/>'
            '</Relationships>'])
        write_part(archive, "xl/workbook.xml", workbook or [
            f'<workbook xmlns="{MAIN_NS}" xmlns:r="{REL_NS}"><sheets>'
            '<sheet name="成绩" sheetId="1" r:id="rId1"/></sheets></workbook>'])
        rels = f'<Relationship Id="rId1" Type="{REL_TYPE}worksheet" Target="worksheets/sheet1.xml"/>'
        if shared_strings is not None:
            rels += f'<Relationship Id="rId2" Type="{REL_TYPE}sharedStrings" Target="sharedStrings.xml"/>'
        write_part(archive, "xl/_rels/workbook.xml.rels", [
            f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{rels}'
            '</Relationships>'])
        if shared_strings is not None:
            write_part(archive, "xl/sharedStrings.xml", shared_strings)
        write_part(archive, "xl/worksheets/sheet1.xml", sheet)


def write_ods(path, table):
    """A spreadsheet of one table, 成绩; table is an iterable of the
    table's rows as XML."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        info = zipfile.ZipInfo("mimetype", date_time=(2026, 1, 1, 0, 0, 0))
        archive.writestr(info, "application/vnd.oasis.opendocument.spreadsheet")
        write_part(archive, "content.xml", [ODS_HEAD, *table, ODS_TAIL])


HEADER_ROW = '<row r="1"><c r="A1" t="inlineStr"><is><t>姓名</t></is></c>' \
             '<c r="B1" t="inlineStr"><is><t>语文</t></is></c></row>'


def xlsx_nested(path, levels):
    """Elements nested levels deep in all, in a cell's inline text (inside
    worksheet, sheetData, row, c and is)."""
    levels -= 5
    write_xlsx(path, [SHEET_HEAD, "<sheetData>", HEADER_ROW, '<row r="2"><c r="A2" t="inlineStr"><is>',
                      *repeated("<r>", levels), *repeated("</r>", levels),
                      "</is></c></row></sheetData></worksheet>"])


def xlsx_merges(path, count):
    """One merged range, the header's, over and over."""
    write_xlsx(path, [SHEET_HEAD, "<sheetData>", HEADER_ROW, "</sheetData>",
                      f'<mergeCells count="{count}">', *repeated('<mergeCell ref="A1:B2"/>', count),
                      "</mergeCells></worksheet>"])


def xlsx_shared_strings(path, count):
    """count empty shared strings."""
    strings = [f'<sst xmlns="{MAIN_NS}" count="{count}" uniqueCount="{count}">', *repeated("<si/>", count),
               "</sst>"]
    sheet = [SHEET_HEAD, '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>']
    write_xlsx(path, sheet, strings)


def xlsx_text(path, size):
    """One cell's inline text of size bytes."""
    write_xlsx(path, [SHEET_HEAD, "<sheetData>", HEADER_ROW, '<row r="2"><c r="A2" t="inlineStr"><is><t>',
                      *repeated("a", size), "</t></is></c></row></sheetData></worksheet>"])


def xlsx_shared_text(path, size):
    """One shared string of size bytes."""
    strings = [f'<sst xmlns="{MAIN_NS}" count="1" uniqueCount="1"><si><t>', *repeated("a", size),
               "</t></si></sst>"]
    sheet = [SHEET_HEAD, '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>']
    write_xlsx(path, sheet, strings)


def xlsx_sheet_names(path, sizes):
    """sizes: (sheets, bytes): the workbook lists that many sheets, each
    with a name of that many bytes."""
    sheets, size = sizes
    workbook = [f'<workbook xmlns="{MAIN_NS}" xmlns:r="{REL_NS}"><sheets>']
    for number in range(1, sheets + 1):
        workbook += ['<sheet name="', *repeated("n", size), f'{number}" sheetId="{number}" r:id="rId1"/>']
    workbook.append("</sheets></workbook>")
    write_xlsx(path, [SHEET_HEAD, "<sheetData>", HEADER_ROW, "</sheetData></worksheet>"], workbook=workbook)


def xlsx_attribute(path, size):
    """A cell with an attribute value of size bytes, which the XML parser
    must hold whole."""
    write_xlsx(path, [SHEET_HEAD, '<sheetData><row r="1"><c r="A1" x="', *repeated("a", size),
                      '"><v>1</v></c></row></sheetData></worksheet>'])


def xlsx_elements(path, count):
    """count elements in all the parts the reader reads, most of them empty
    beside the sheet's data: nothing to keep, only elements to read. The
    parts around them hold 16: 2 in each .rels part, 3 in the workbook
    part, 9 in the sheet besides."""
    count -= 16
    write_xlsx(path, [SHEET_HEAD, "<sheetData>", HEADER_ROW, "</sheetData>", *repeated("<x/>", count),
                      "</worksheet>"])


def xlsx_markup(path, size):
    """size bytes of text beside the sheet's data: nothing to keep, only
    markup to read."""
    write_xlsx(path, [SHEET_HEAD, "<sheetData>", HEADER_ROW, "</sheetData><x>", *repeated(" ", size),
                      "</x></worksheet>"])


def ods_nested(path, levels):
    """Elements nested levels deep in all, spans in a cell's paragraph
    (inside document-content, body, spreadsheet, table, table-row,
    table-cell and p)."""
    levels -= 7
    write_ods(path, ['<table:table-row><table:table-cell office:value-type="string"><text:p>',
                     *repeated("<text:span>", levels), "x", *repeated("</text:span>", levels),
                     "</text:p></table:table-cell></table:table-row>"])


def ods_merges(path, rows):
    """A cell spanning two rows, repeated over every column, in a row
    repeated rows times."""
    write_ods(path, [f'<table:table-row table:number-rows-repeated="{rows}">'
                     '<table:table-cell table:number-rows-spanned="2" table:number-columns-repeated="16384"/>'
                     "</table:table-row>"])


def ods_cells(path, rows):
    """A cell of text repeated over every column, in a row repeated rows
    times."""
    write_ods(path, [f'<table:table-row table:number-rows-repeated="{rows}">'
                     '<table:table-cell table:number-columns-repeated="16384" office:value-type="float" '
                     'office:value="1"/></table:table-row>'])


def ods_spaces(path, count):
    """A paragraph of count spaces, said in one element."""
    write_ods(path, ['<table:table-row><table:table-cell office:value-type="string">'
                     f'<text:p>x<text:s text:c="{count}"/>x</text:p></table:table-cell></table:table-row>'])


def ods_text(path, size):
    """One cell's paragraph of size bytes."""
    write_ods(path, ['<table:table-row><table:table-cell office:value-type="string"><text:p>',
                     *repeated("a", size), "</text:p></table:table-cell></table:table-row>"])


def ods_cells_in_a_row(path, count):
    """count cells of one row, past the last column the grid has."""
    write_ods(path, ["<table:table-row>",
                     *repeated('<table:table-cell office:value-type="float" office:value="1"/>', count),
                     "</table:table-row>"])


MIB = 1 << 20

# name: (writer, small size, full size). The small sizes are just past
# each limit of workbook/limits.h (256 levels, 65 536 merged ranges,
# 16 777 216 shared strings, 128 MiB of text, 32 MiB held by the XML
# parser, 16 MiB of sheet names, 2^25 elements, 512 MiB of markup, 8 388 608 cells, 16 384
# columns: 2 000 000 cells in a row, enough that a reader that keeps them
# before it judges their columns takes more than 128 MiB); the full ones
# are as large as the attacks that were seen.
BOMBS = {
    "nested.xlsx": (xlsx_nested, 257, 100_000),
    "merges.xlsx": (xlsx_merges, 65_537, 110_000_000),
    "shared_strings.xlsx": (xlsx_shared_strings, (1 << 24) + 1, 3_000_000_000),
    "text.xlsx": (xlsx_text, 128 * MIB + 1, 1024 * MIB - 16),
    "shared_text.xlsx": (xlsx_shared_text, 128 * MIB + 1, 1024 * MIB - 16),
    "attribute.xlsx": (xlsx_attribute, 32 * MIB + 1, 1024 * MIB - 16),
    "sheet_names.xlsx": (xlsx_sheet_names, (16, MIB), (120, 4 * MIB)),
    "elements.xlsx": (xlsx_elements, (1 << 25) + 1, 2_000_000_000),
    "markup.xlsx": (xlsx_markup, 512 * MIB + 1, 8192 * MIB),
    "nested.ods": (ods_nested, 257, 100_000),
    "merges.ods": (ods_merges, 5, 1_048_576),
    "cells.ods": (ods_cells, 513, 1_048_576),
    "spaces.ods": (ods_spaces, 128 * MIB + 1, 4_000_000_000),
    "text.ods": (ods_text, 128 * MIB + 1, 1024 * MIB - 16),
    "row_cells.ods": (ods_cells_in_a_row, 2_000_000, 100_000_000),
}


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] not in ("small", "full")):
        sys.exit("usage: workbook_bombs.py FOLDER [small|full]")
    folder = sys.argv[1]
    full = len(sys.argv) == 3 and sys.argv[2] == "full"
    os.makedirs(folder, exist_ok=True)
    for name, (writer, small, large) in BOMBS.items():
        writer(os.path.join(folder, name), large if full else small)
        print(name, flush=True)


if __name__ == "__main__":
    main()

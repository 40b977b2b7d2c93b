#pragma once
// What a table file is, from its first bytes, and the conversions that
// make a table the reader cannot scan as it stands (UTF-16, a delimiter of
// more than one byte) into UTF-8 text it can.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallimer::cli {

enum class FileKind {
    Text,        // a delimited table, UTF-8 or GB18030
    Utf16Le,     // with its byte-order mark
    Utf16Be,
    Utf16NoMark, // text with every other byte NUL
    Xlsx,        // a ZIP archive; an .ods names itself in its first entry
    Ods,
    Xls,         // an OLE compound file, as Excel 97-2003 writes
    Html,        // a web page, as school systems save their tables under .xls
    SpreadsheetMl, // an Excel 2003 XML workbook, saved as .xml or .xls
    Pdf,
};

// The kind of a file that starts with start (its first piece, or all of a
// shorter file).
FileKind SniffFile(std::string_view start);

// The delimiter of a text table for which none is given, from its start:
// the first of its first lines that holds a comma, a tab or a semicolon
// decides. A comma there makes it ','; else a tab, as a spreadsheet's
// text export and web systems' ".xls" files have it; else a semicolon, as
// spreadsheet programs write CSV where the comma is the decimal mark.
// None: ','.
char SniffDelimiter(std::string_view start);

// What to tell the user of a file of this kind that cannot be read as it
// is: a list of scores (list) or a table; empty when it can be read.
std::string KindProblem(FileKind kind, bool list);

// Throws LineError, "NAME: ...", when the first piece of a list of scores
// shows a file of another kind.
void CheckListStart(const std::string& name, std::string_view start);

// UTF-16 text (without its mark) as UTF-8; nothing for a text that is no
// UTF-16, and then bad is where the first fault stands, in bytes.
std::optional<std::string> Utf16ToUtf8(std::string_view text, bool bigEndian, std::uint64_t& bad);

// GB18030 text as UTF-8; nothing for bytes that are no GB18030.
std::optional<std::string> Gb18030ToUtf8(std::string_view text);

// A table whose delimiter is a character of more than one byte, as a
// comma-separated one with the same cells on the same lines: quoting as
// RFC 4180, a cell that holds a comma quoted. A quote the table leaves
// open is kept open, for the reader to find.
std::string ResplitTable(std::string_view text, std::string_view delimiter);

} // namespace tallimer::cli

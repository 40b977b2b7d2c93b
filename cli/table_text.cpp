#include "cli/table_text.h"

#include "base/csv_cell.h"
#include "base/gbk.h"
#include "cli/errors.h"

namespace tallimer::cli {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithLowered(std::string_view text, std::string_view lowered)
{
    if (text.size() < lowered.size())
        return false;
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowered[i])
            return false;
    }
    return true;
}

// A web page or an Excel 2003 XML workbook, from its first markup: after a
// byte-order mark, blanks and comments, the tags a page starts with (a
// page may begin at its table), or an XML declaration or processing
// instruction in a document that names SpreadsheetML's namespace. Text
// tables never start so.
std::optional<FileKind> MarkupKind(std::string_view start)
{
    std::string_view rest = start;
    if (StartsWith(rest, "\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    for (int comments = 0;; ++comments) {
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\n' || rest[0] == '\r'))
            rest.remove_prefix(1);
        if (comments >= 8 || !StartsWith(rest, "<!--"))
            break;
        const std::size_t close = rest.find("-->");
        if (close == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(close + 3);
    }
    if (StartsWith(rest, "<?") || StartsWithLowered(rest, "<workbook") || StartsWithLowered(rest, "<ss:workbook")) {
        if (start.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos)
            return FileKind::SpreadsheetMl;
        // XHTML, after its XML declaration.
        if (StartsWith(rest, "<?xml")) {
            const std::size_t end = rest.find("?>");
            if (end == std::string_view::npos)
                return std::nullopt;
            rest.remove_prefix(end + 2);
            while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\n' || rest[0] == '\r'))
                rest.remove_prefix(1);
        }
    }
    for (const std::string_view tag : {"<!doctype html", "<html", "<head", "<body", "<meta", "<title", "<style",
                                       "<link", "<script", "<table", "<div", "<center", "<form", "<font", "<p", "<br"})
        if (StartsWithLowered(rest, tag) && rest.size() > tag.size() &&
            (rest[tag.size()] == '>' || rest[tag.size()] == ' ' || rest[tag.size()] == '\t' ||
             rest[tag.size()] == '\n' || rest[tag.size()] == '\r' || rest[tag.size()] == '/'))
            return FileKind::Html;
    return std::nullopt;
}

} // namespace

FileKind SniffFile(std::string_view start)
{
    if (StartsWith(start, "\xFF\xFE"))
        return FileKind::Utf16Le;
    if (StartsWith(start, "\xFE\xFF"))
        return FileKind::Utf16Be;
    if (StartsWith(start, "PK\x03\x04")) {
        // An OpenDocument file's first entry is its media type, stored as
        // it is: the name at byte 30, the type right after it.
        if (start.size() > 38 && start.substr(30, 8) == "mimetype" &&
            start.substr(38, 64).find("opendocument.spreadsheet") != std::string_view::npos)
            return FileKind::Ods;
        return FileKind::Xlsx;
    }
    if (StartsWith(start, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return FileKind::Xls;
    if (StartsWith(start, "%PDF-"))
        return FileKind::Pdf;
    if (const std::optional<FileKind> markup = MarkupKind(start))
        return *markup;
    // Text in UTF-16 without its mark: no text holds a NUL byte, while
    // UTF-16 has one in every ASCII character, all at odd places (little
    // end first) or all at even ones.
    std::size_t even = 0;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(start.size(), 4096); ++i)
        if (start[i] == '\0')
            ++(i % 2 ? odd : even);
    if (even + odd >= 2 && (even == 0 || odd == 0))
        return FileKind::Utf16NoMark;
    return FileKind::Text;
}

char SniffDelimiter(std::string_view start)
{
    // A title, a date or a blank line may stand above the header; the
    // table reader looks as far for it.
    constexpr int kLines = 20;
    for (int line = 0; line < kLines && !start.empty(); ++line) {
        const std::string_view text = start.substr(0, start.find('\n'));
        if (text.find(',') != std::string_view::npos)
            return ',';
        if (text.find('\t') != std::string_view::npos)
            return '\t';
        if (text.find(';') != std::string_view::npos)
            return ';';
        start.remove_prefix(std::min(start.size(), text.size() + 1));
    }
    return ',';
}

std::string KindProblem(FileKind kind, bool list)
{
    switch (kind) {
    case FileKind::Pdf:
        return Tr("a PDF document, not a table: export the scores from the program that made it as CSV or a "
                  "workbook, and give that");
    case FileKind::Utf16NoMark:
        return Tr("UTF-16 text without a byte-order mark: save it as UTF-8 (or as UTF-16 with its mark) and give "
                  "it again");
    case FileKind::Xlsx:
    case FileKind::Ods:
    case FileKind::Xls:
    case FileKind::SpreadsheetMl:
        return list ? Tr("a workbook, not a list of scores: name its column of scores with --column") : "";
    case FileKind::Html:
        return list ? Tr("a web page, not a list of scores: name the column of scores of its table with --column")
                    : "";
    case FileKind::Utf16Le:
    case FileKind::Utf16Be:
        return list ? Tr("UTF-16 text: read it as a table of one column, with --column 1") : "";
    case FileKind::Text:
        break;
    }
    return {};
}

void CheckListStart(const std::string& name, std::string_view start)
{
    if (const std::string problem = KindProblem(SniffFile(start), true); !problem.empty())
        throw LineError(name + ": " + problem);
}

std::optional<std::string> Utf16ToUtf8(std::string_view text, bool bigEndian, std::uint64_t& bad)
{
    return ConvertText("UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE", text, 2, std::nullopt, &bad);
}

std::optional<std::string> Gb18030ToUtf8(std::string_view text)
{
    return ConvertText("UTF-8", "GB18030", text, 1, std::nullopt);
}

std::string ResplitTable(std::string_view text, std::string_view delimiter)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::string cell;
    bool quoted = false;    // inside a quoted cell
    bool wasQuoted = false; // the cell being read was quoted
    const auto endCell = [&] {
        AppendCsvCell(out, cell, wasQuoted);
        cell.clear();
        wasQuoted = false;
    };
    bool rowHasCell = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                i += 2;
            } else if (c == '"') {
                quoted = false;
                ++i;
            } else {
                cell += c;
                ++i;
            }
            continue;
        }
        if (c == '"' && cell.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            ++i;
        } else if (text.substr(i, delimiter.size()) == delimiter) {
            endCell();
            out += ',';
            rowHasCell = true;
            i += delimiter.size();
        } else if (c == '\n' || c == '\r') {
            if (rowHasCell || !cell.empty() || wasQuoted)
                endCell();
            rowHasCell = false;
            out += c;
            ++i;
        } else {
            // A quote inside a cell, or text after a closing one, is kept
            // as it stands: the reader then finds it malformed.
            if (wasQuoted && !cell.empty()) {
                out += '"';
                out += cell;
                out += '"';
                cell.clear();
                wasQuoted = false;
            }
            cell += c;
            ++i;
        }
    }
    if (quoted) {
        out += '"';
        out += cell; // never closed: the reader says so
    } else if (rowHasCell || !cell.empty() || wasQuoted) {
        endCell();
    }
    return out;
}

} // namespace tallimer::cli

#include "cli/table_text.h"

#include "cli/errors.h"

#include <cerrno>
#include <iconv.h>

namespace tallimer::cli {
namespace {

// One conversion of iconv, whole: nothing when the text holds a sequence
// that is not of its encoding, or ends inside one; bad is then where.
std::optional<std::string> Convert(const char* from, std::string_view text, std::uint64_t& bad)
{
    const iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(text.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t done = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* to = out.data() + done;
        std::size_t outLeft = out.size() - done;
        const std::size_t result = iconv(cd, &in, &inLeft, &to, &outLeft);
        done = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false;
        bad = text.size() - inLeft;
        break;
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(done);
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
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
        return list ? Tr("a workbook, not a list of scores: name its column of scores with --column") : "";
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
    return Convert(bigEndian ? "UTF-16BE" : "UTF-16LE", text, bad);
}

std::optional<std::string> Gb18030ToUtf8(std::string_view text)
{
    std::uint64_t bad = 0;
    return Convert("GB18030", text, bad);
}

std::string ResplitTable(std::string_view text, std::string_view delimiter)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::string cell;
    bool quoted = false;    // inside a quoted cell
    bool wasQuoted = false; // the cell being read was quoted
    const auto endCell = [&] {
        const bool quote = wasQuoted || cell.find_first_of(",\"\r\n") != std::string::npos;
        if (quote) {
            out += '"';
            for (const char c : cell)
                out += c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1);
            out += '"';
        } else {
            out += cell;
        }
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

// The table scanner against a plain byte-at-a-time reading of the same
// rules, over arbitrary text cut into arbitrary pieces: the same rows, the
// same cells (the first wanted of them at least), the same line numbers,
// and malformed quoting found on the same line, after the same rows. Each piece sits alone in
// memory with only the promised readable bytes after it, and those bytes
// are delimiters, quotes and line breaks, so that a scan that reads past a
// piece or takes meaning from what follows it is caught.

#include "cli/csv_scan.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Row {
    std::vector<std::string> cells;
    std::uint64_t line = 0;
};

struct Outcome {
    std::vector<Row> rows;
    bool ok = true;
    std::uint64_t line = 0; // of malformed quoting
};

Outcome Reference(std::string_view text, char delimiter)
{
    Outcome out;
    const std::size_t n = text.size();
    const auto special = [&](char c) { return c == delimiter || c == '"' || c == '\n' || c == '\r'; };
    std::size_t pos = 0;
    std::uint64_t line = 1;
    while (pos < n) {
        // A blank line, ended by LF, CR LF or a bare CR.
        if (text[pos] == '\n' || text[pos] == '\r') {
            pos += text[pos] == '\r' && pos + 1 < n && text[pos + 1] == '\n' ? 2 : 1;
            ++line;
            continue;
        }
        Row row;
        row.line = line;
        std::uint64_t breaks = 0;
        for (;;) {
            std::string cell;
            if (pos < n && text[pos] == '"') {
                std::size_t i = pos + 1;
                std::uint64_t inside = 0;
                for (;;) {
                    if (i >= n) {
                        out.ok = false;
                        out.line = line + breaks;
                        return out;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        break;
                    }
                    inside += text[i] == '\n';
                    cell += text[i++];
                }
                breaks += inside;
                pos = i + 1;
                if (pos < n && !(text[pos] == delimiter || text[pos] == '\n' || text[pos] == '\r')) {
                    out.ok = false;
                    out.line = line + breaks;
                    return out;
                }
            } else {
                std::size_t end = pos;
                while (end < n && !special(text[end]))
                    ++end;
                if (end < n && text[end] == '"') {
                    out.ok = false;
                    out.line = line + breaks;
                    return out;
                }
                cell.assign(text.substr(pos, end - pos));
                pos = end;
            }
            row.cells.push_back(cell);
            if (pos == n)
                break;
            if (text[pos] == delimiter) {
                ++pos;
                continue;
            }
            pos += text[pos] == '\r' && pos + 1 < n && text[pos + 1] == '\n' ? 2 : 1;
            break;
        }
        out.rows.push_back(std::move(row));
        line += breaks + 1;
    }
    return out;
}

Outcome Scanned(std::string_view text, char delimiter, std::size_t wanted, const std::vector<std::size_t>& cuts)
{
    using tallimer::cli::CsvScanner;
    Outcome out;
    CsvScanner scanner(delimiter, wanted);
    const auto take = [&](const std::vector<std::string_view>& cells, std::uint64_t line) {
        Row row;
        row.line = line;
        for (const std::string_view cell : cells)
            row.cells.emplace_back(cell);
        out.rows.push_back(std::move(row));
    };
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
        std::vector<char> piece(text.begin() + static_cast<std::ptrdiff_t>(from),
                                text.begin() + static_cast<std::ptrdiff_t>(to));
        const std::size_t size = piece.size();
        for (std::size_t k = 0; k < CsvScanner::kReadable; ++k)
            piece.push_back("\"\n\r,\t;"[k % 6]);
        piece.shrink_to_fit();
        from = to;
        if (!scanner.Feed(std::string_view(piece.data(), size), take)) {
            out.ok = false;
            out.line = scanner.line();
            return out;
        }
    }
    if (!scanner.Finish(take)) {
        out.ok = false;
        out.line = scanner.line();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the delimiter and how many cells are wanted, the
    // second how the text is cut.
    const char delimiter = ",\t;"[data[0] % 3];
    const std::size_t wanted = data[0] / 3 % 5 == 0 ? SIZE_MAX : data[0] / 3 % 5;
    const std::uint8_t step = data[1];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<std::size_t> cuts;
    if (step != 0)
        for (std::size_t at = step % 37 + 1; at < text.size(); at += step % 37 + 1)
            cuts.push_back(at);

    const Outcome expected = Reference(text, delimiter);
    const Outcome got = Scanned(text, delimiter, wanted, cuts);
    if (got.ok != expected.ok || (!got.ok && got.line != expected.line) || got.rows.size() != expected.rows.size())
        std::abort();
    for (std::size_t r = 0; r < got.rows.size(); ++r) {
        const Row& a = got.rows[r];
        const Row& b = expected.rows[r];
        if (a.line != b.line || a.cells.size() > b.cells.size())
            std::abort();
        if (a.cells.size() < std::min(wanted, b.cells.size()))
            std::abort();
        for (std::size_t c = 0; c < a.cells.size(); ++c)
            if (a.cells[c] != b.cells[c])
                std::abort();
    }
    return 0;
}

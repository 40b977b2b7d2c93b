#pragma once
// Rows and cells of delimited text as RFC 4180 has them: cells separated
// by one delimiter, rows ended by LF or CR LF, a cell in double quotes may
// hold the delimiter, line breaks and doubled quotes. Blank lines hold no
// row. A quote anywhere else, or text after a closing quote, is malformed.
//
// The text comes in pieces; a row cut by a piece's end is kept and
// finished with the next piece, so a row's cells are always handed out
// together.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::cli {

class CsvScanner {
public:
    // Cells past the first wanted of a row are not handed out (and not
    // looked into, unless a quote stands among them).
    explicit CsvScanner(char delimiter, std::size_t wanted = SIZE_MAX) : delimiter_(delimiter), wanted_(wanted)
    {
        for (const char c : {delimiter, '"', '\n', '\r'})
            special_[static_cast<unsigned char>(c)] = true;
    }

    // Hands each complete row to row(cells, line), line being where the row
    // starts (from 1). Returns false for malformed quoting; line() then
    // tells where.
    template <class Row>
    bool Feed(std::string_view piece, Row&& row)
    {
        if (carry_.empty())
            return Scan(piece, false, row);
        carry_.append(piece);
        const std::string text = std::move(carry_);
        carry_.clear();
        return Scan(text, false, row);
    }

    // The end of the text: the last row may lack its line end; a quote
    // still open is malformed.
    template <class Row>
    bool Finish(Row&& row)
    {
        const std::string text = std::move(carry_);
        carry_.clear();
        return Scan(text, true, row);
    }

    std::uint64_t line() const { return line_; }
    void Want(std::size_t wanted) { wanted_ = wanted; }

private:
    // Scans whole rows; the rest, a row not yet ended, goes to carry_.
    template <class Row>
    bool Scan(std::string_view text, bool final, Row& row)
    {
        const std::size_t n = text.size();
        std::size_t pos = 0;
        while (pos < n) {
            const std::size_t rowStart = pos;
            if (text[pos] == '\n' || (text[pos] == '\r' && pos + 1 < n && text[pos + 1] == '\n')) {
                pos += text[pos] == '\r' ? 2 : 1; // a blank line
                ++line_;
                continue;
            }
            cells_.clear();
            unquoted_.clear();
            std::uint64_t breaks = 0; // line breaks inside quoted cells
            bool ended = false;
            bool complete = true;
            while (!ended) {
                if (pos < n && text[pos] == '"') {
                    std::size_t from = pos + 1;
                    bool doubled = false;
                    std::size_t close = 0;
                    for (;;) {
                        const void* quote = std::memchr(text.data() + from, '"', n - from);
                        if (!quote || (static_cast<const char*>(quote) + 1 == text.data() + n && !final)) {
                            complete = false; // the cell goes on in the next piece
                            break;
                        }
                        close = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
                        if (close + 1 < n && text[close + 1] == '"') {
                            doubled = true;
                            from = close + 2;
                            continue;
                        }
                        break;
                    }
                    if (!complete)
                        break;
                    std::string_view cell = text.substr(pos + 1, close - pos - 1);
                    for (const char c : cell)
                        breaks += c == '\n';
                    if (doubled) {
                        std::string& plain = unquoted_.emplace_back();
                        for (std::size_t i = 0; i < cell.size(); ++i) {
                            plain += cell[i];
                            i += cell[i] == '"';
                        }
                        cell = plain;
                    }
                    cells_.push_back(cell);
                    pos = close + 1;
                    if (pos < n && text[pos] != delimiter_ && text[pos] != '\n' && text[pos] != '\r')
                        return Malformed(breaks);
                } else {
                    std::size_t end = pos;
                    while (end < n && !special_[static_cast<unsigned char>(text[end])])
                        ++end;
                    if (end < n && text[end] == '"')
                        return Malformed(breaks);
                    cells_.push_back(text.substr(pos, end - pos));
                    pos = end;
                }
                if (pos == n) {
                    complete = final;
                    ended = true;
                } else if (text[pos] == delimiter_) {
                    ++pos;
                    if (cells_.size() == wanted_) {
                        // The rest of the row, if it holds no quote, is
                        // skipped whole.
                        const void* lf = std::memchr(text.data() + pos, '\n', n - pos);
                        if (lf) {
                            const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
                            const void* cr = std::memchr(text.data() + pos, '\r', end - pos);
                            if (!std::memchr(text.data() + pos, '"', end - pos) &&
                                (!cr || static_cast<const char*>(cr) + 1 == text.data() + end)) {
                                pos = end + 1;
                                ended = true;
                            }
                        }
                    }
                } else if (text[pos] == '\n') {
                    ++pos;
                    ended = true;
                } else { // CR: with its LF, or alone at the text's end
                    if (pos + 1 == n && !final) {
                        complete = false;
                        break;
                    }
                    pos += pos + 1 < n && text[pos + 1] == '\n' ? 2 : 1;
                    ended = true;
                }
            }
            if (!complete) {
                if (final)
                    return Malformed(breaks); // a quote never closed
                carry_.assign(text.substr(rowStart));
                return true;
            }
            row(cells_, line_);
            line_ += breaks + 1;
        }
        return true;
    }

    bool Malformed(std::uint64_t breaks)
    {
        line_ += breaks;
        return false;
    }

    char delimiter_;
    std::size_t wanted_;
    std::array<bool, 256> special_{};
    std::string carry_;
    std::uint64_t line_ = 1;
    std::vector<std::string_view> cells_;
    std::deque<std::string> unquoted_; // cells with doubled quotes, undoubled
};

} // namespace tallimer::cli

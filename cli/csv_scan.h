#pragma once
// Rows and cells of delimited text as RFC 4180 has them: cells separated
// by one delimiter, rows ended by LF or CR LF, a cell in double quotes may
// hold the delimiter, line breaks and doubled quotes. Blank lines hold no
// row. A quote anywhere else, or text after a closing quote, is malformed.
//
// The text comes in pieces; a row cut by a piece's end is kept and
// finished with the next piece, so a row's cells are always handed out
// together. Every cell handed out is followed by kReadable readable bytes,
// so that a cell's reader may load whole words without looking for its end.
//
// A cell handed out may be at most kCellLimit bytes long and a row at most
// kRowLimit: text past them is no table a spreadsheet wrote (a quote never
// closed, a device without end), and the scan stops there rather than keep
// it. A row that goes on over many pieces is scanned again only each time
// its kept text has doubled, so its cost stays in proportion to its length.
//
// GBK text whose delimiter is a byte from 0x40 up, which can be the second
// byte of a GBK character, is split a character at a time, so that no
// delimiter is found inside one; quotes and line breaks are below 0x40 and
// cannot be.
//
// A row's cells past the first wanted are counted, not handed out: rest()
// gives their text, for a reader that must know whether a row is longer
// than its table's header.

#include "base/gbk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallimer::cli {

class CsvScanner {
public:
    // Cells past the first wanted of a row are not handed out (and not
    // looked into, unless a quote stands among them).
    static constexpr std::size_t kReadable = 16;
    static constexpr std::size_t kCellLimit = std::size_t{1} << 20;
    static constexpr std::size_t kRowLimit = std::size_t{16} << 20;

    // Why a scan stopped: malformed quoting, or a cell or a row past its
    // limit.
    enum class Fault { None, Quote, LongCell, LongRow };

    explicit CsvScanner(char delimiter, std::size_t wanted = SIZE_MAX, bool gbk = false)
        : delimiter_(delimiter), wanted_(wanted), gbkPairs_(gbk && static_cast<unsigned char>(delimiter) >= 0x40)
    {
        for (const char c : {delimiter, '"', '\n', '\r'})
            special_[static_cast<unsigned char>(c)] = true;
    }

    // The text goes on in GBK, all of it scanned so far being ASCII.
    void UseGbk() { gbkPairs_ = static_cast<unsigned char>(delimiter_) >= 0x40; }

    // Hands each complete row to row(cells, line), line being where the row
    // starts (from 1). Returns false for malformed quoting or a cell or row
    // past its limit; fault() then tells which and line() where (the row's
    // first line for a limit). kReadable bytes after the piece must be
    // readable.
    template <class Row>
    bool Feed(std::string_view piece, Row&& row)
    {
        while (!carry_.empty() && !piece.empty()) {
            // The kept row most often ends at this piece's first line
            // break: only that much is copied to finish it. A long row (no
            // line break, or a quoted cell that holds them) is scanned again
            // only once its kept text has doubled, and at once when it is one
            // byte past its limit, so that whether it is too long is judged
            // on the same bytes however the text is cut into pieces.
            const std::size_t room = kRowLimit + 1 - carry_.size();
            std::size_t take = std::min(piece.size(), room);
            bool scan = take == room || carry_.size() + take >= 2 * scanned_;
            if (carry_.size() < kShortRow)
                if (const void* lf = std::memchr(piece.data(), '\n', take)) {
                    take = static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data()) + 1;
                    scan = true;
                }
            carry_.append(piece.substr(0, take));
            piece.remove_prefix(take);
            if (scan && !ScanCarry(false, row))
                return false;
        }
        if (piece.empty())
            return true;
        return Scan(piece, false, row);
    }

    // The end of the text: the last row may lack its line end; a quote
    // still open is malformed.
    template <class Row>
    bool Finish(Row&& row)
    {
        return ScanCarry(true, row);
    }

    // Hands out the rows the text so far ends that a long row's scan has
    // put off, so that line() is where the row not yet ended starts.
    template <class Row>
    bool Settle(Row&& row)
    {
        return carry_.empty() || ScanCarry(false, row);
    }

    Fault fault() const { return fault_; }

    // Within row(): how many cells the row has, at least (a row of cells
    // past the wanted that hold a quote may count more than it has); and
    // the text of the cells past the wanted, as it stands in the table,
    // quotes and delimiters included.
    std::size_t cellCount() const { return cellCount_; }
    std::string_view rest() const { return rest_; }

    std::uint64_t line() const { return line_; }
    // No row is begun and not yet finished: the text so far ends a row.
    bool atRowStart() const { return carry_.empty(); }
    // Lines read elsewhere, between the text so far and the next.
    void AddLines(std::uint64_t lines) { line_ += lines; }
    void Want(std::size_t wanted) { wanted_ = wanted; }
    char delimiter() const { return delimiter_; }

private:
    // Scans the kept row and what was added to it, from a copy that has
    // readable bytes after it.
    template <class Row>
    bool ScanCarry(bool final, Row& row)
    {
        std::string text = std::move(carry_);
        carry_.clear();
        const std::size_t size = text.size();
        text.append(kReadable, '\0');
        kept_ = kNoEnd;
        if (!Scan<true>(std::string_view(text).substr(0, size), final, row))
            return false;
        if (kept_ != kNoEnd) {
            // The row not yet ended is kept where it stands, not copied.
            text.resize(size);
            text.erase(0, kept_);
            carry_ = std::move(text);
            scanned_ = carry_.size();
        }
        return true;
    }

    // Scans whole rows; the rest, a row not yet ended, goes to carry_. Only
    // text kept from earlier pieces (fromCarry) can hold a cell or a row
    // past its limit: a piece is no longer than a cell's limit.
    template <bool fromCarry = false, class Row>
    bool Scan(std::string_view text, bool final, Row& row)
    {
        const std::size_t n = text.size();
        std::size_t pos = 0;
        while (pos < n) {
            const std::size_t rowStart = pos;
            if (text[pos] == '\n' || (text[pos] == '\r' && pos + 1 < n)) {
                pos += text[pos] == '\r' && text[pos + 1] == '\n' ? 2 : 1; // a blank line
                ++line_;
                continue;
            }
            if (text[pos] == '\r' && final) { // a bare CR ends the text
                ++pos;
                ++line_;
                continue;
            }
            cells_.clear();
            if (!unquoted_.empty())
                unquoted_.clear();
            std::uint64_t breaks = 0; // line breaks inside quoted cells
            std::size_t count = 0;    // cells so far, of which the first wanted_ are kept
            std::size_t restFrom = kNoEnd;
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
                    if (!complete) {
                        if (fromCarry && count < wanted_ && n - pos - 1 > kCellLimit)
                            return Stop(Fault::LongCell);
                        break;
                    }
                    std::string_view cell = text.substr(pos + 1, close - pos - 1);
                    if (fromCarry && count < wanted_ && cell.size() > kCellLimit)
                        return Stop(Fault::LongCell);
                    for (const char c : cell)
                        breaks += c == '\n';
                    if (doubled && count < wanted_) {
                        std::string& plain = unquoted_.emplace_back();
                        for (std::size_t i = 0; i < cell.size(); ++i) {
                            plain += cell[i];
                            i += cell[i] == '"';
                        }
                        plain.append(kReadable, '\0');
                        cell = std::string_view(plain).substr(0, plain.size() - kReadable);
                    }
                    if (count++ < wanted_)
                        cells_.push_back(cell);
                    pos = close + 1;
                    if (pos < n && text[pos] != delimiter_ && text[pos] != '\n' && text[pos] != '\r')
                        return Malformed(breaks);
                } else {
                    std::size_t end = CellEnd(text, pos);
                    if (end < n && text[end] == '"')
                        return Malformed(breaks);
                    if (fromCarry && count < wanted_ && end - pos > kCellLimit)
                        return Stop(Fault::LongCell);
                    if (count++ < wanted_)
                        cells_.push_back(text.substr(pos, end - pos));
                    pos = end;
                }
                if (pos == n) {
                    complete = final;
                    ended = true;
                } else if (text[pos] == delimiter_) {
                    ++pos;
                    if (count == wanted_) {
                        // The rest of the row, if it holds no quote, is
                        // skipped whole, its cells only counted.
                        restFrom = pos;
                        std::size_t delimiters = 0;
                        const std::size_t end = UnquotedRowEnd(text, pos, delimiters);
                        if (end != kNoEnd) {
                            count += delimiters + 1;
                            pos = end;
                            ended = true;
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
                if (fromCarry && n - rowStart > kRowLimit)
                    return Stop(Fault::LongRow);
                if constexpr (fromCarry) {
                    kept_ = rowStart;
                } else {
                    carry_.assign(text.substr(rowStart));
                    scanned_ = carry_.size();
                }
                return true;
            }
            if (fromCarry && pos - rowStart > kRowLimit)
                return Stop(Fault::LongRow);
            cellCount_ = count;
            rest_ = restFrom == kNoEnd ? std::string_view() : LineEndCut(text.substr(restFrom, pos - restFrom));
            row(cells_, line_);
            line_ += breaks + 1;
        }
        return true;
    }

    static constexpr std::size_t kNoEnd = SIZE_MAX;

#if defined(__SSE2__)
    // The bytes among 16 at p that equal any of the given ones, as bits.
    template <class... Bytes>
    static unsigned Matches(const char* p, Bytes... bytes)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i found = (... | _mm_cmpeq_epi8(block, _mm_set1_epi8(bytes)));
        return static_cast<unsigned>(_mm_movemask_epi8(found));
    }
#endif

    // Where the unquoted cell at pos ends: at the first delimiter, quote or
    // line break, or the text's end. Cells are short and of every length,
    // so a byte loop would mispredict its exit once a cell; sixteen bytes
    // are tested at once where the text has them.
    std::size_t CellEnd(std::string_view text, std::size_t pos) const
    {
        if (gbkPairs_)
            return GbkCellEnd(text, pos);
        const std::size_t n = text.size();
#if defined(__SSE2__)
        for (; pos + 16 <= n; pos += 16)
            if (const unsigned found = Matches(text.data() + pos, delimiter_, '"', '\n', '\r'))
                return pos + static_cast<std::size_t>(__builtin_ctz(found));
#endif
        while (pos < n && !special_[static_cast<unsigned char>(text[pos])])
            ++pos;
        return pos;
    }

    // CellEnd for GBK text: a GBK pair is one character, whatever its
    // second byte.
    std::size_t GbkCellEnd(std::string_view text, std::size_t pos) const
    {
        const std::size_t n = text.size();
        while (pos < n) {
            const auto b = static_cast<unsigned char>(text[pos]);
            if (special_[b])
                return pos;
            const auto next = static_cast<unsigned char>(pos + 1 < n ? text[pos + 1] : '\0');
            pos += IsGbkPair(b, next) ? 2 : 1;
        }
        return n;
    }

    // Past the line end of a row whose rest, from pos, holds no quote and
    // no CR but the one of a CR LF; kNoEnd for any other row, or one the
    // text does not end.
    // Counts the delimiters on the way, for the row's cell count: in GBK
    // text split a character at a time some may be the second bytes of
    // characters, and the count is then more than the cells.
    std::size_t UnquotedRowEnd(std::string_view text, std::size_t pos, std::size_t& delimiters) const
    {
        const std::size_t n = text.size();
        std::size_t at = pos;
#if defined(__SSE2__)
        for (; at + 16 <= n; at += 16) {
            unsigned ours = Matches(text.data() + at, delimiter_);
            if (const unsigned found = Matches(text.data() + at, '"', '\n', '\r')) {
                const auto first = static_cast<unsigned>(__builtin_ctz(found));
                delimiters += static_cast<std::size_t>(__builtin_popcount(ours & ((1u << first) - 1)));
                at += first;
                break;
            }
            delimiters += static_cast<std::size_t>(__builtin_popcount(ours));
        }
#endif
        while (at < n && text[at] != '"' && text[at] != '\n' && text[at] != '\r')
            delimiters += text[at++] == delimiter_;
        if (at < n && text[at] == '\n')
            return at + 1;
        if (at + 1 < n && text[at] == '\r' && text[at + 1] == '\n')
            return at + 2;
        return kNoEnd;
    }

    // A row's text without the line end that ends it.
    static std::string_view LineEndCut(std::string_view text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        return text;
    }

    bool Malformed(std::uint64_t breaks)
    {
        line_ += breaks;
        return Stop(Fault::Quote);
    }

    bool Stop(Fault fault)
    {
        fault_ = fault;
        return false;
    }

    char delimiter_;
    std::size_t wanted_;
    bool gbkPairs_;
    Fault fault_ = Fault::None;
    std::array<bool, 256> special_{};
    std::string carry_;
    std::size_t scanned_ = 0; // carry_'s size when a scan last left it
    std::size_t kept_ = 0;    // where in the text scanned the row not yet ended starts
    // A kept row shorter than this is finished at the next line break.
    static constexpr std::size_t kShortRow = std::size_t{64} << 10;
    std::uint64_t line_ = 1;
    std::vector<std::string_view> cells_;
    std::size_t cellCount_ = 0;
    std::string_view rest_;
    std::deque<std::string> unquoted_; // cells with doubled quotes, undoubled
};

// The cells of a row's rest (CsvScanner::rest), each as its text.
inline std::vector<std::string> CellsOfRest(std::string_view rest, char delimiter, bool gbk)
{
    std::string text(rest);
    text += '\n';
    const std::size_t size = text.size();
    text.append(CsvScanner::kReadable, '\0');
    std::vector<std::string> cells;
    bool first = true;
    // A cell handed out lives as long as the call: it is copied.
    const auto row = [&](const std::vector<std::string_view>& each, std::uint64_t) {
        if (first)
            cells.assign(each.begin(), each.end());
        first = false;
    };
    CsvScanner scanner(delimiter, SIZE_MAX, gbk);
    if (!scanner.Feed(std::string_view(text).substr(0, size), row) || !scanner.Finish(row))
        return {};
    return cells;
}

} // namespace tallimer::cli

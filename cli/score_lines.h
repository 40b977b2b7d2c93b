#pragma once
// The report tool's score lists: each line of the inputs one score, scanned
// in the pieces the inputs are read in, without copying a line.

#include "base/errors.h"
#include "cli/errors.h"
#include "cli/input.h"
#include "cli/shown_text.h"
#include "cli/table_text.h"
#include "sheet/score_scan.h"
#include "sheet/sheet.h"
#include "sheet/statistics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallimer::cli {

// The scores of all inputs in order, for ComputeFigures: each line, without
// its LF or CR LF end, is one score, except blank lines; a UTF-8 byte-order
// mark before an input's first line is passed over, as in tables. A bad
// item stops the run with a LineError, FILE:LINE: and the error of ScoreOf
// with the item shown by ShownItem, as does a line with a NUL byte, which
// no text holds, blank or not; a line longer than kLineLimit, which no
// score is, stops it at once, so that a device without end is not kept
// line by line. A file whose scores differ at the second pass is an
// InputError. The sink it is called with is a value (FirstPass,
// SecondPass) that it copies and assigns back.
class Scores {
public:
    static constexpr std::size_t kLineLimit = std::size_t{1} << 20;

    Scores(std::deque<Input>& inputs, char decimalMark) : inputs_(inputs), mark_(decimalMark) {}

    template <class Visit>
    void operator()(Visit&& visit)
    {
        ++pass_;
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            Input& input = inputs_[i];
            line_ = 0;
            inLine_ = false;
            items_ = 0;
            try {
                ReadText(input, visit);
            } catch (const InputError&) {
                throw;
            } catch (const LineError&) {
                throw; // says its place itself
            } catch (const Error& e) {
                if (pass_ == 1)
                    throw LineError(input.name() + ":" + std::to_string(line_) + ": " +
                                    ErrorBoxTextInLanguage(e.what()));
                throw InputError(input.name(), Tr("changed while it was read"));
            }
            if (pass_ == 1)
                itemCounts_.push_back(items_);
            else if (items_ != itemCounts_[i])
                throw InputError(input.name(), Tr("changed while it was read"));
        }
    }

private:
    template <class Visit>
    void ReadText(Input& input, Visit& visit)
    {
        bool first = true;
        input.ForEachPiece([&](std::string_view piece) {
            if (first)
                CheckListStart(input.name(), piece);
            if (first && piece.starts_with("\xEF\xBB\xBF"))
                piece.remove_prefix(3);
            first = false;
            Scan(piece, visit);
        });
        if (inLine_)
            Item(carry_, visit); // a last line without its end
    }

    // One piece: the line ends are found 64 bytes at a time, so that
    // finding where the next line starts never waits for the parsing of
    // this one; each line is then read as a short form if it is one, and in
    // full otherwise. A line cut by the piece's end goes on in the next
    // piece. Pieces come from Input, with slack behind them for reading
    // whole blocks.
    template <class Visit>
    void Scan(std::string_view piece, Visit& visit)
    {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        if (inLine_) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', piece.size()));
            if (!lf) {
                Carry(p, end);
                return;
            }
            Carry(p, lf);
            if (!carry_.empty() && carry_.back() == '\r')
                carry_.pop_back();
            Item(carry_, visit);
            inLine_ = false;
            p = lf + 1;
        }
        // The counts, and the sink (which holds its state by value), live
        // in registers while the loop runs: the sink is copied in and out,
        // and the slow path, which can throw, gets a copy of its own, so
        // that the loop's copy never has its address taken.
        std::uint64_t line = line_;
        std::uint64_t items = items_;
        const char* start = p; // of the current line
        double x = 0;
        std::remove_reference_t<Visit> sink = visit;
        for (const char* block = p; block < end; block += 64) {
            std::uint64_t ends = LineEnds(block);
            if (end - block < 64)
                ends &= (std::uint64_t{1} << (end - block)) - 1;
            while (ends != 0) {
                const char* lf = block + __builtin_ctzll(ends);
                ends &= ends - 1;
                ++line;
                if (ReadShortItem(start, static_cast<std::size_t>(lf - start), mark_, x)) [[likely]] {
                    ++items;
                    sink(x);
                } else {
                    line_ = line;
                    items_ = items;
                    auto length = static_cast<std::size_t>(lf - start);
                    if (length != 0 && lf[-1] == '\r')
                        --length;
                    visit = sink;
                    Item(std::string_view(start, length), visit);
                    sink = visit;
                    items = items_;
                }
                start = lf + 1;
            }
        }
        line_ = line;
        items_ = items;
        visit = sink;
        if (start < end) {
            ++line_;
            carry_.clear();
            Carry(start, end);
            inLine_ = true;
        }
    }

    // Adds to the line cut by a piece's end. A line with a NUL byte is a
    // bad item whatever follows; once its start alone settles how it is
    // shown (80 characters of at most four bytes, and one more for the
    // cut), it is named without reading on.
    void Carry(const char* from, const char* to)
    {
        carry_.append(from, to);
        if (carry_.size() > kLineLimit)
            throw EConvertError("the line is longer than 1 MiB");
        constexpr std::size_t kSettled = 4 * 81;
        if (carry_.size() >= kSettled && std::memchr(carry_.data(), '\0', carry_.size()))
            throw EConvertError(ConvertErrorMessage(ShownItem(carry_)));
    }

    // A bit for each LF among the 64 bytes at p.
    static std::uint64_t LineEnds(const char* p)
    {
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        std::uint64_t ends = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            ends |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
                    << (16 * i);
        }
        return ends;
#else
        std::uint64_t ends = 0;
        for (int i = 0; i < 64; ++i)
            ends |= static_cast<std::uint64_t>(p[i] == '\n') << i;
        return ends;
#endif
    }

    template <class Visit>
    void Item(std::string_view line, Visit& visit)
    {
        if (std::memchr(line.data(), '\0', line.size()))
            throw EConvertError(ConvertErrorMessage(ShownItem(line)));
        if (IsBlankItem(line))
            return;
        double x = 0;
        try {
            x = ScoreOf(line, mark_);
        } catch (const EConvertError&) {
            throw EConvertError(ConvertErrorMessage(ShownItem(line)));
        }
        ++items_;
        visit(x);
    }

    std::deque<Input>& inputs_;
    char mark_;
    int pass_ = 0;
    std::uint64_t line_ = 0; // where the scan of the current input stands, for messages
    std::string carry_; // the start of a line cut by a piece's end
    bool inLine_ = false;
    std::uint64_t items_ = 0; // scores of the current input so far
    std::vector<std::uint64_t> itemCounts_;
};

} // namespace tallimer::cli

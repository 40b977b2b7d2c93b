#pragma once
// The report tool's input: score files and standard input, read in pieces
// of a fixed size and scanned for scores without copying a line. The
// statistics take two passes; a regular file is simply read twice, while a
// pipe or a terminal, which cannot be read again, is kept in memory as the
// pieces it came in.

#include "base/errors.h"
#include "sheet/sheet.h"
#include "sheet/statistics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallimer::cli {

// An input that cannot be read (or that changed between the two passes);
// reason is the system's description.
class InputError : public std::runtime_error {
public:
    InputError(std::string name, std::string reason)
        : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

private:
    std::string name_;
    std::string reason_;
};

class Input {
public:
    // "-" is standard input, read from where it stands. Throws InputError
    // when a named file cannot be opened or is a folder.
    explicit Input(std::string name);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    const std::string& name() const { return name_; }
    // A regular file, read again for a second pass rather than kept.
    bool rereadable() const { return rereadable_; }
    // A named regular file, whose parts may be read at once from several
    // threads (ForEachPieceIn); openedSize() is its size when opened.
    bool splittable() const { return rereadable_ && ownsFd_; }
    std::uint64_t openedSize() const { return openedSize_; }
    // What the input is, to tell whether a file to be written is one.
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }

    // Bytes that can be read after the end of every piece, so that a scan
    // can read whole blocks and words without looking for the end first.
    static constexpr std::size_t kSlack = 64;

    // Hands the input's bytes to take(std::string_view) in order, in pieces,
    // each followed by kSlack readable bytes of no meaning. The first call
    // reads the input; every later call gives the same bytes again. A first
    // call that take broke off by throwing is no first reading: the next
    // call gives the bytes read so far again and reads on. Throws
    // InputError on a read error, or when a file no longer holds what the
    // first call read.
    template <class Take>
    void ForEachPiece(Take&& take)
    {
        std::uint64_t offset = 0;
        if (!rereadable_) {
            for (std::size_t i = 0; i < kept_.size(); ++i) {
                take(std::string_view(kept_[i].bytes.get(), kept_[i].size));
                offset += kept_[i].size;
            }
            if (firstDone_)
                return;
        }
        for (;;) {
            const std::string_view piece = ReadPiece(offset);
            if (piece.empty())
                break;
            offset += piece.size();
            take(piece);
        }
        FinishPass(offset);
    }

    // Hands the bytes of a splittable file from offset from up to to, or
    // its end, to take in pieces with kSlack readable bytes after each, as
    // ForEachPiece does; calls for different ranges may run at once.
    // Returns how many bytes it handed out. Throws InputError on a read
    // error.
    template <class Take>
    std::uint64_t ForEachPieceIn(std::uint64_t from, std::uint64_t to, Take&& take) const
    {
        const PieceBytes buffer = NewPiece();
        std::uint64_t offset = from;
        while (offset < to) {
            const std::size_t got =
                ReadAt(buffer.get(), offset, static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, to - offset)));
            if (got == 0)
                break;
            take(std::string_view(buffer.get(), got));
            offset += got;
        }
        return offset - from;
    }

    // Fills into with up to want bytes from offset of a regular file (the
    // next bytes of a pipe, which stands at offset), fewer only at the
    // end. Throws InputError on a read error.
    std::size_t ReadAt(char* into, std::uint64_t offset, std::size_t want) const;

    // The first reading of the file's first size bytes was done through
    // ForEachPieceIn: ForEachPiece gives those bytes again, and finds a
    // file that no longer holds them.
    void FirstReadDone(std::uint64_t size)
    {
        firstDone_ = true;
        size_ = size;
    }

    // Large enough that a read costs little per score, small enough to stay
    // far below the tool's memory budget.
    static constexpr std::size_t kPieceSize = 1 << 20;

private:
    // Pieces are mapped whole, their pages made present at once: a piece
    // faulted in page by page costs more than reading it, on a pipe.
    struct Unmap {
        void operator()(char* bytes) const;
    };
    using PieceBytes = std::unique_ptr<char[], Unmap>;
    static PieceBytes NewPiece();
    struct Piece {
        PieceBytes bytes;
        std::size_t size = 0;
    };
    std::string_view ReadPiece(std::uint64_t offset);
    void FinishPass(std::uint64_t offset);
    [[noreturn]] void Fail(int error) const;

    std::string name_;
    int fd_ = -1;
    bool ownsFd_ = false;
    bool rereadable_ = false; // a regular file: read again from start_
    bool firstDone_ = false;
    off_t start_ = 0;
    std::uint64_t size_ = 0;  // what the first pass read
    std::uint64_t openedSize_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::vector<Piece> kept_; // what cannot be read again
    PieceBytes buffer_;
};

// Where the item being read stands, for messages.
struct Position {
    const Input* input = nullptr;
    std::uint64_t line = 0;
};

// The item's text as a message may show it: one line of plain text.
// Control characters, NUL bytes, a byte-order mark and bytes that are not
// UTF-8 are escaped in C style; past 80 characters it is cut, with "…".
std::string ShownItem(std::string_view item);
// The same escaping, whole: a text of the user's that the tool shows on a
// terminal, where an escape sequence would be obeyed rather than shown.
std::string ShownText(std::string_view text);

// The scores of all inputs in order, for ComputeFigures: each line, without
// its LF or CR LF end, is one score, except blank lines; a UTF-8 byte-order
// mark before an input's first line is passed over, as in tables. A bad
// item throws the error of ScoreOf with the item shown by ShownItem, as
// does a line with a NUL byte, which no text holds, blank or not; a line
// longer than kLineLimit, which no score is, throws at once, so that a
// device without end is not kept line by line. position() tells where it
// stands. The sink it is called with is a value (FirstPass, SecondPass)
// that it copies and assigns back.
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
            position_ = {&input, 0};
            inLine_ = false;
            items_ = 0;
            try {
                bool first = true;
                input.ForEachPiece([&](std::string_view piece) {
                    if (first && piece.starts_with("\xEF\xBB\xBF"))
                        piece.remove_prefix(3);
                    first = false;
                    Scan(piece, visit);
                });
                if (inLine_)
                    Item(carry_, visit); // a last line without its end
            } catch (const Error&) {
                if (pass_ == 1)
                    throw;
                throw InputError(input.name(), "changed while it was read");
            }
            if (pass_ == 1)
                itemCounts_.push_back(items_);
            else if (items_ != itemCounts_[i])
                throw InputError(input.name(), "changed while it was read");
        }
    }

    const Position& position() const { return position_; }

private:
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
        std::uint64_t line = position_.line;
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
                    position_.line = line;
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
        position_.line = line;
        items_ = items;
        visit = sink;
        if (start < end) {
            ++position_.line;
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
    Position position_;
    std::string carry_; // the start of a line cut by a piece's end
    bool inLine_ = false;
    std::uint64_t items_ = 0; // scores of the current input so far
    std::vector<std::uint64_t> itemCounts_;
};

} // namespace tallimer::cli

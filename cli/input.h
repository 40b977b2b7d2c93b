#pragma once
// The report tool's input: score files and standard input, read in pieces
// of a fixed size and scanned for scores without copying a line. The
// statistics take two passes; a regular file is simply read twice, while a
// pipe or a terminal, which cannot be read again, is kept in memory as the
// pieces it came in.

#include "sheet/errors.h"
#include "sheet/sheet.h"
#include "sheet/statistics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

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

    // Hands the input's bytes to take(std::string_view) in order, in pieces.
    // The first call reads the input; every later call gives the same bytes
    // again. Throws InputError on a read error, or when a file no longer
    // holds what the first call read.
    template <class Take>
    void ForEachPiece(Take&& take)
    {
        if (firstDone_ && !rereadable_) {
            for (const Piece& piece : kept_)
                take(std::string_view(piece.bytes.get(), piece.size));
            return;
        }
        std::uint64_t offset = 0;
        for (;;) {
            const std::string_view piece = ReadPiece(offset);
            if (piece.empty())
                break;
            offset += piece.size();
            take(piece);
        }
        FinishPass(offset);
    }

private:
    struct Piece {
        std::unique_ptr<char[]> bytes;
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
    std::vector<Piece> kept_; // what cannot be read again
    std::unique_ptr<char[]> buffer_;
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

// The scores of all inputs in order, for ComputeFigures: each line, without
// its LF or CR LF end, is one score, except blank lines. A bad item throws
// the error of ScoreOf with the item shown by ShownItem; position() tells
// where it stands.
class Scores {
public:
    Scores(std::deque<Input>& inputs, char decimalMark) : inputs_(inputs), mark_(decimalMark) {}

    template <class Visit>
    void operator()(Visit&& visit)
    {
        ++pass_;
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            Input& input = inputs_[i];
            position_ = {&input, 0};
            inLine_ = false;
            std::uint64_t items = 0;
            const auto counted = [&](double x) {
                ++items;
                visit(x);
            };
            try {
                input.ForEachPiece([&](std::string_view piece) { Scan(piece, counted); });
                if (inLine_)
                    Item(carry_, counted); // a last line without its end
            } catch (const Error&) {
                if (pass_ == 1)
                    throw;
                throw InputError(input.name(), "changed while it was read");
            }
            if (pass_ == 1)
                itemCounts_.push_back(items);
            else if (items != itemCounts_[i])
                throw InputError(input.name(), "changed while it was read");
        }
    }

    const Position& position() const { return position_; }

private:
    // One piece: the short forms are read in the same step that finds their
    // line's end (eight bytes at a time away from the piece's end); any
    // other line is found with memchr and read in full. A
    // line cut by the piece's end goes on in the next piece.
    template <class Visit>
    void Scan(std::string_view piece, Visit& visit)
    {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        if (inLine_) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', piece.size()));
            if (!lf) {
                carry_.append(p, end);
                return;
            }
            carry_.append(p, lf);
            if (!carry_.empty() && carry_.back() == '\r')
                carry_.pop_back();
            Item(carry_, visit);
            inLine_ = false;
            p = lf + 1;
        }
        double x = 0;
        while (p < end) {
            if (end - p >= 16) {
                if (const std::size_t length = ReadShortLine(p, mark_, x)) {
                    ++position_.line;
                    visit(x);
                    p += length;
                    continue;
                }
            }
            ++position_.line;
            if (const char* q = ReadShortScore(p, end, mark_, x)) {
                if (q < end && *q == '\n') {
                    visit(x);
                    p = q + 1;
                    continue;
                }
                if (end - q >= 2 && q[0] == '\r' && q[1] == '\n') {
                    visit(x);
                    p = q + 2;
                    continue;
                }
            }
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!lf) {
                carry_.assign(p, end);
                inLine_ = true;
                return;
            }
            std::string_view line(p, static_cast<std::size_t>(lf - p));
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            Item(line, visit);
            p = lf + 1;
        }
    }

    template <class Visit>
    void Item(std::string_view line, Visit& visit)
    {
        if (IsBlankItem(line))
            return;
        double x = 0;
        try {
            x = ScoreOf(line, mark_);
        } catch (const EConvertError&) {
            throw EConvertError(ConvertErrorMessage(ShownItem(line)));
        }
        visit(x);
    }

    std::deque<Input>& inputs_;
    char mark_;
    int pass_ = 0;
    Position position_;
    std::string carry_; // the start of a line cut by a piece's end
    bool inLine_ = false;
    std::vector<std::uint64_t> itemCounts_;
};

} // namespace tallimer::cli

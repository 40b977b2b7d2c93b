#pragma once
// The report tool's inputs: score files, tables and standard input, read in
// pieces of a fixed size. The statistics take two passes; a regular file is
// simply read twice, while a pipe or a terminal, which cannot be read again,
// is kept in memory as the pieces it came in, unless its reader keeps what
// it needs itself (KeepNone).

#include "base/file_io.h"
#include "cli/errors.h"
#include "workbook/workbook.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tallimer::cli {

class Input {
public:
    // "-" is standard input, read from where it stands. Throws InputError
    // when a named file cannot be opened or is a folder.
    explicit Input(std::string name);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    const std::string& name() const { return name_; }
    // A regular file, read again for a second pass rather than kept.
    bool rereadable() const { return rereadable_; }
    // A named regular file, whose parts may be read at once from several
    // threads (ForEachPieceIn); openedSize() is its size when opened.
    bool splittable() const { return rereadable_ && static_cast<bool>(owned_); }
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
            // Only a reader that keeps the scores itself lets the input go,
            // and it reads again only when memory ran out for them.
            if (firstDone_ && partial_)
                Fail(Tr("its scores did not fit in memory for the second pass: save it to a file and name that file"));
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

    // Before the first reading: the pieces of an input that cannot be read
    // again pass through one reused buffer instead of being kept, for a
    // reader that keeps what it needs of them itself. Its later readings
    // give only what KeepFromHere kept.
    void KeepNone() { keeping_ = false; }
    // Within take, at the first reading: the piece take was handed, and
    // every later one, are kept after all, for the later readings.
    void KeepFromHere();
    // Within take, at the first reading: the pieces after this one pass
    // through one reused buffer, for a reader that keeps what it needs of
    // them from here on. The input cannot be read again: a later reading
    // throws InputError.
    void KeepNoMore()
    {
        if (!rereadable_ && keeping_) {
            keeping_ = false;
            partial_ = true;
        }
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

    // What the text held in an input's place is: its delimiter, and for a
    // workbook's sheet, where each of its rows stands in the sheet.
    struct Held {
        char delimiter = ',';
        std::shared_ptr<const workbook::SheetText> sheet; // its csv emptied
    };

    // From here on the input's bytes are text, in place of what it holds:
    // a workbook's sheet, or a table in another encoding, as the table
    // reader reads it. Not splittable, not read again.
    void Hold(std::string_view text, Held held);
    const Held* held() const { return held_ ? &*held_ : nullptr; }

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
    static PieceBytes NewPiece(bool populate = true);
    struct Piece {
        PieceBytes bytes;
        std::size_t size = 0;
    };
    std::string_view ReadPiece(std::uint64_t offset);
    void FinishPass(std::uint64_t offset);
    [[noreturn]] void Fail(int error) const;
    [[noreturn]] void Fail(const char* reason) const;

    std::string name_;
    FileDescriptor owned_; // a named file's; standard input is not ours to close
    int fd_ = -1;
    bool rereadable_ = false; // a regular file: read again from start_
    bool firstDone_ = false;
    off_t start_ = 0;
    std::uint64_t size_ = 0;  // what the first pass read
    std::uint64_t openedSize_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::vector<Piece> kept_; // what cannot be read again
    bool keeping_ = true;
    bool partial_ = false; // what was read is no longer all kept
    std::optional<Held> held_;
    std::string_view current_; // the last piece read into buffer_
    PieceBytes buffer_;
};

// Two inputs that are one file (by two names, a link, a hard link, or as
// standard input) would count its scores twice: a command-line mistake,
// UsageError. A second "-" reads on where the first stopped, as `cat - -`
// does, and counts nothing twice.
void CheckEachFileOnce(const std::deque<Input>& inputs);

} // namespace tallimer::cli

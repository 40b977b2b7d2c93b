#pragma once
// The report tool's inputs: score files, tables and standard input, read in
// pieces of a fixed size. The statistics take two passes, so every input is
// made one that can be read again before its first reading: a regular file
// is simply read twice, while a pipe, a terminal or a device is copied as
// it is read into an unnamed file in the folder for temporary files
// ($TMPDIR), which is then read as the file would be.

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
    // Whether it was a regular file when opened, and which: to tell two
    // inputs that are one file, or a file to be written that is an input.
    bool regularFile() const { return regular_; }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }

    // Makes the input one that can be read again, before its first reading:
    // a pipe, a terminal or a device is copied to its end into an unnamed
    // file in the folder for temporary files, which from then on stands in
    // its place. Text holds no NUL byte: the copy ends with the first piece
    // that holds one, so that a device without end (/dev/zero) is read to a
    // bounded size and stops there. Throws InputError on a read error and
    // when that folder cannot take the copy, naming it. Does nothing the
    // second time, or for a regular file.
    void Settle();

    // A file whose parts may be read at once from several threads
    // (ForEachPieceIn), once settled: a named regular file, or a copy of a
    // stream; openedSize() is its size then.
    bool splittable() const { return settled_ && owned_ && !held_; }
    std::uint64_t openedSize() const { return openedSize_; }

    // Bytes that can be read after the end of every piece, so that a scan
    // can read whole blocks and words without looking for the end first.
    static constexpr std::size_t kSlack = 64;

    // Hands the input's bytes to take(std::string_view) in order, in pieces,
    // each followed by kSlack readable bytes of no meaning, settling the
    // input first. The first call that reads to the end fixes what the
    // input holds; every later call gives the same bytes again. Throws
    // InputError on a read error, or when a file no longer holds what the
    // first call read.
    template <class Take>
    void ForEachPiece(Take&& take)
    {
        Settle();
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

    // Fills into with up to want bytes from offset of the settled input,
    // fewer only at the end. Throws InputError on a read error.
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
    // reader reads it, kept in memory. Not splittable.
    void Hold(std::string_view text, Held held);
    const Held* held() const { return held_ ? &*held_ : nullptr; }

    // The encoding of the text, once a reader has decided it: whether it
    // is GB18030 rather than UTF-8, kept for the input's later readings.
    std::optional<bool> gbk() const { return gbk_; }
    void DecidedGbk(bool gbk) { gbk_ = gbk; }

    // Large enough that a read costs little per score, small enough to stay
    // far below the tool's memory budget.
    static constexpr std::size_t kPieceSize = 1 << 20;

private:
    // Pieces are mapped whole, their pages made present at once: a piece
    // faulted in page by page costs more than reading it.
    struct Unmap {
        void operator()(char* bytes) const;
    };
    using PieceBytes = std::unique_ptr<char[], Unmap>;
    static PieceBytes NewPiece(bool populate = true);
    std::string_view ReadPiece(std::uint64_t offset);
    void FinishPass(std::uint64_t offset);
    void StandIn(FileDescriptor file, std::uint64_t size);
    [[noreturn]] void Fail(int error) const;
    [[noreturn]] void Fail(const std::string& reason) const;

    std::string name_;
    FileDescriptor owned_; // a named file's, or what stands in its place
    int fd_ = -1;          // standard input is not ours to close
    bool regular_ = false;
    bool settled_ = false;   // can be read again from start_
    bool firstDone_ = false; // read to its end once: size_ is known
    off_t start_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t openedSize_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::optional<Held> held_;
    std::optional<bool> gbk_;
    PieceBytes buffer_;
};

// Two inputs that are one file (by two names, a link, a hard link, or as
// standard input) would count its scores twice: a command-line mistake,
// UsageError. A second "-" reads on where the first stopped, as `cat - -`
// does, and counts nothing twice.
void CheckEachFileOnce(const std::deque<Input>& inputs);

} // namespace tallimer::cli

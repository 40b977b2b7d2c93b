#pragma once
// A table's encoding, UTF-8 or GBK: how it is decided from the table's
// start, and which cell texts it holds.

#include "base/errors.h"
#include "base/utf8.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tallimer::cli {

// The encoding of a table, decided by its first bytes past ASCII: UTF-8
// when they begin valid UTF-8, up to the kDecidingBytes-th of them and the
// end of the sequence it falls in, or up to the text's end; GBK when they
// do not. Sixteen bytes are five or more Chinese characters in UTF-8, a
// header's worth; GBK text almost never passes for UTF-8 that long, while
// a later stray byte cannot turn a whole UTF-8 table into GBK.
class EncodingDecider {
public:
    enum class Encoding { Undecided, Utf8, Gbk };
    static constexpr int kDecidingBytes = 16;

    // Takes bytes until the encoding is decided; returns it.
    Encoding Feed(std::string_view bytes)
    {
        for (std::size_t i = 0; i < bytes.size() && encoding_ == Encoding::Undecided; ++i) {
            // ASCII, the bulk of a table, eight bytes at a time.
            std::uint64_t word = 0;
            while (!stream_.inSequence() && i + 8 <= bytes.size() &&
                   (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080u) == 0))
                i += 8;
            if (i == bytes.size())
                break;
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80 && !stream_.inSequence())
                continue;
            if (!stream_.Take(b))
                encoding_ = Encoding::Gbk;
            if (++seen_ >= kDecidingBytes && !stream_.inSequence() && encoding_ == Encoding::Undecided)
                encoding_ = Encoding::Utf8;
        }
        return encoding_;
    }

    // The text's end: a sequence it cuts off is no UTF-8.
    Encoding Finish()
    {
        if (encoding_ == Encoding::Undecided)
            encoding_ = stream_.inSequence() ? Encoding::Gbk : Encoding::Utf8;
        return encoding_;
    }

    // A table with a byte-order mark.
    void Mark() { encoding_ = Encoding::Utf8; }
    Encoding encoding() const { return encoding_; }
    // Whether a byte past ASCII was taken: before it, the text read so far
    // is the same in either encoding.
    bool pastAscii() const { return seen_ > 0; }

private:
    Utf8Stream stream_;
    int seen_ = 0;
    Encoding encoding_ = Encoding::Undecided;
};

// A cell's text that is no text in the table's encoding. Every byte of a
// header name or a group value is one the tool shows or saves, so a byte
// the encoding does not hold, or a NUL, is an error rather than a wrong
// character. The message names the text and what is wrong with it; the
// reader of the table says where it stands.
class CellTextError : public Error {
public:
    explicit CellTextError(const std::string& message) : Error(message, ExitStatus::BadInput) {}
    const char* kind() const noexcept override { return "CellTextError"; }
};

// Throws CellTextError for a cell's text that the table's encoding does
// not hold.
void CheckCellText(std::string_view raw, bool gbk);

} // namespace tallimer::cli

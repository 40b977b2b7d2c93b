#pragma once
// UTF-8 as the program reads it: the one rule of which bytes make a
// well-formed sequence, for text in one piece (ReadUtf8) and for text that
// comes in pieces, a byte at a time (Utf8Stream).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallimer {

// What may follow a byte from 0x80 up that leads a sequence: how many
// continuation bytes, and the range the first of them must fall in (the
// narrower ranges after E0, ED, F0 and F4 rule out overlong forms,
// surrogates and code points past U+10FFFF; the later ones are 80 to BF).
// following is 0 for a byte that leads no sequence.
struct Utf8Lead {
    int following = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr Utf8Lead LeadOf(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {1, 0x80, 0xBF};
    if (b >= 0xE0 && b <= 0xEF)
        return {2, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80), static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    if (b >= 0xF0 && b <= 0xF4)
        return {3, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80), static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

// The UTF-8 sequence that starts at text[at]: its length and code point,
// or length 0 when no well-formed sequence starts there.
struct Utf8Sequence {
    std::size_t length = 0;
    char32_t code = 0;
};
Utf8Sequence ReadUtf8(std::string_view text, std::size_t at);

// A character that changes how the text around it is laid out or read
// without showing itself: the bidirectional controls (U+202E shows what
// follows it reversed), and the line and paragraph separators, which break
// a line as a line feed does. Shown to a user, such a character is
// escaped or dropped, as a control character is.
constexpr bool IsLayoutControl(char32_t code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

// Whether all of text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Text as the same words typed in half width: the full-width forms of
// ASCII (U+FF01 to U+FF5E, "（１）") as their ASCII characters, and the
// ideographic and no-break spaces as ASCII blanks; blanks at either end
// then taken off. Two names equal so are one name, however a Chinese input
// method or a web form spelled them. Text that is no UTF-8 stays as it is.
std::string FoldWidth(std::string_view text);

// Whether text holds a byte past ASCII; eight bytes at a time.
bool HasNonAscii(std::string_view text);

// Text that comes in pieces, taken a byte at a time: tells the first byte
// that breaks its UTF-8.
class Utf8Stream {
public:
    // False for a byte that cannot stand where it does.
    bool Take(unsigned char b)
    {
        if (need_ == 0) {
            if (b < 0x80)
                return true;
            const Utf8Lead lead = LeadOf(b);
            need_ = lead.following;
            low_ = lead.low;
            high_ = lead.high;
            return need_ != 0;
        }
        const bool fits = b >= low_ && b <= high_;
        low_ = 0x80, high_ = 0xBF; // only the second byte has narrower bounds
        --need_;
        return fits;
    }
    // Within a sequence: the text so far ends part-way through a character.
    bool inSequence() const { return need_ != 0; }

private:
    int need_ = 0;
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

} // namespace tallimer

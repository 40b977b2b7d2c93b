/*
 * Converts text between UTF-8 and GBK through the system's iconv, replacing what cannot be
 * converted instead of failing. EncodeGbk first runs its input through DecodeUtf8, which checks
 * the UTF-8 by hand, so iconv only sees whole four-byte units; DecodeGbk gives iconv the raw
 * bytes. Both loops let iconv run until it stops, then either enlarge the output or substitute one
 * unit and resume where it stopped. A Converter that cannot be opened throws std::runtime_error.
 */
#include "record/gbk.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace tallimer {
namespace {

constexpr char32_t kUnencodable = 0xFFFD; // GBK has no replacement character

// Decodes UTF-8 strictly (no overlong forms, no surrogates, nothing past
// U+10FFFF); each byte of a bad sequence stands for one U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, cp = lead & 0x1Fu, min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, cp = lead & 0x0Fu, min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, cp = lead & 0x07u, min = 0x10000;
        }
        // A length still 0 means a stray continuation byte or a lead UTF-8 never uses; the second
        // test stops a sequence cut off by the end of the text.
        bool good = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            good = (next & 0xC0u) == 0x80u;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
        good = good && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (good) {
            out.push_back(cp);
            i += length;
        } else {
            out.push_back(kUnencodable);
            // Only one byte is passed over, so a good character right after a broken one survives:
            // E4 B8 41 gives U+FFFD twice, then "A".
            ++i;
        }
    }
    return out;
}

// Owns one iconv descriptor; copying is barred because two owners would close it twice.
class Converter {
public:
    Converter(const char* to = "GBK", const char* from = "UTF-32LE") : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("the system's iconv has no GBK converter");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

bool IsUtf8(std::string_view text)
{
    for (char32_t cp : DecodeUtf8(text))
        if (cp == kUnencodable)
            return false; // U+FFFD itself is never typed into a score table
    return true;
}

std::string DecodeGbk(std::string_view gbk)
{
    Converter converter("UTF-8", "GBK");
    std::string out(gbk.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    std::size_t written = 0;
    while (inLeft > 0) {
        // Worked out afresh on each pass, since a resize may move the buffer.
        char* dest = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = iconv(converter.get(), &in, &inLeft, &dest, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        // Also grows when the three bytes of U+FFFD would not fit; no input is skipped, so the
        // next pass meets the same byte again.
        if (errno == E2BIG || out.size() - written < 3) {
            out.resize(out.size() * 2);
            continue;
        }
        out.replace(written, 3, "\xEF\xBF\xBD"); // U+FFFD for the byte
        written += 3;
        ++in;
        --inLeft;
    }
    out.resize(written);
    return out;
}

std::string EncodeGbk(std::string_view utf8)
{
    std::vector<char32_t> codePoints = DecodeUtf8(utf8);
    std::vector<unsigned char> units(codePoints.size() * 4);
    // Lays out each code point low byte first, whatever the machine's own order, to match
    // UTF-32LE: U+4E2D becomes 2D 4E 00 00.
    for (std::size_t k = 0; k < codePoints.size(); ++k)
        for (std::size_t b = 0; b < 4; ++b)
            units[4 * k + b] = static_cast<unsigned char>(codePoints[k] >> (8 * b));

    Converter converter;
    std::string out(codePoints.size() * 2 + 16, '\0');
    char* in = reinterpret_cast<char*>(units.data());
    std::size_t inLeft = units.size();
    std::size_t written = 0;
    while (inLeft > 0) {
        char* dest = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = iconv(converter.get(), &in, &inLeft, &dest, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // EILSEQ: the character has no GBK form.
            if (written == out.size())
                out.resize(out.size() * 2);
            out[written++] = '?';
            in += 4;
            // One code point is four bytes, so the input stays aligned on whole units.
            inLeft -= 4;
        }
    }
    out.resize(written);
    return out;
}

} // namespace tallimer

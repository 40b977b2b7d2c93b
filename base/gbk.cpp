/*
 * Converts text between UTF-8 and GBK through the system's iconv. ConvertText does the work in a
 * growing buffer, stepping over what iconv rejects or stopping there. DecodeGbk hands it the bytes
 * as they are, while EncodeGbk first turns the text into UTF-32LE, so that one rejected character
 * is one unit of four bytes. Both go through ConvertOrThrow, which turns a missing converter into
 * an exception.
 */
#include "base/gbk.h"

#include "base/utf8.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace tallimer {

namespace {

constexpr char32_t kUnencodable = 0xFFFD; // GBK has no replacement character

// Decodes UTF-8 strictly; each byte of a bad sequence stands for one
// U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = ReadUtf8(text, i);
        out.push_back(sequence.length ? sequence.code : kUnencodable);
        i += sequence.length ? sequence.length : 1;
    }
    return out;
}

} // namespace

std::optional<std::string> ConvertText(const char* to, const char* from, std::string_view bytes,
                                       std::size_t unitSize, std::optional<std::string_view> replacement,
                                       std::uint64_t* badAt)
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Only a first guess: 100 bad GBK bytes start with 216 bytes of room but need 300 for their
    // U+FFFDs, so the buffer doubles once, to 432.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t written = 0;
    bool whole = true;
    while (inLeft > 0) {
        // Taken afresh on each pass, since a resize may have moved the buffer.
        char* dest = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = iconv(cd, &in, &inLeft, &dest, &outLeft);
        // iconv moves its pointers and counts even when it fails, so what it converted before the
        // bad unit is kept.
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        // Too little room for the replacement also grows the buffer; the next pass then stops at
        // the same unit again.
        if (errno == E2BIG || (replacement && out.size() - written < replacement->size())) {
            out.resize(out.size() * 2);
            continue;
        }
        if (!replacement) {
            whole = false;
            if (badAt)
                *badAt = bytes.size() - inLeft;
            break;
        }
        out.replace(written, replacement->size(), *replacement);
        written += replacement->size();
        in += unitSize;
        inLeft -= std::min(unitSize, inLeft);
    }
    iconv_close(cd);
    if (!whole)
        return std::nullopt;
    out.resize(written);
    return out;
}

namespace {

// A conversion the system's iconv must have: its lack is a broken system.
std::string ConvertOrThrow(const char* to, const char* from, std::string_view bytes, std::size_t unitSize,
                           std::string_view replacement)
{
    std::optional<std::string> text = ConvertText(to, from, bytes, unitSize, replacement);
    // With a replacement given, a bad unit cannot end the conversion, so nothing here means that
    // iconv_open failed.
    if (!text)
        throw std::runtime_error("the system's iconv has no GBK converter");
    return std::move(*text);
}

} // namespace

std::string DecodeGbk(std::string_view gbk)
{
    return ConvertOrThrow("UTF-8", "GBK", gbk, 1, "\xEF\xBF\xBD"); // U+FFFD for each bad byte
}

std::string EncodeGbk(std::string_view utf8)
{
    const std::vector<char32_t> codePoints = DecodeUtf8(utf8);
    std::string units(codePoints.size() * 4, '\0');
    // Lowest byte first whatever the machine's order: U+1F600 becomes 00 F6 01 00.
    for (std::size_t k = 0; k < codePoints.size(); ++k)
        for (std::size_t b = 0; b < 4; ++b)
            units[4 * k + b] = static_cast<char>(codePoints[k] >> (8 * b));
    return ConvertOrThrow("GBK", "UTF-32LE", units, 4, "?"); // "?" for a character GBK lacks
}

} // namespace tallimer

/*
 * Maps an encoding label to an iconv name, picks an encoding for bytes that name none, and
 * converts bytes to UTF-8. What EncodingOfLabel returns fits ChooseEncoding's named argument, and
 * ChooseEncoding's result is a name ToUtf8 can open. No state is kept between calls: an iconv
 * descriptor lives within the call that opens it.
 */
#include "workbook/page_encoding.h"

#include "base/messages.h"
#include "workbook/limits.h"
#include "workbook/text_room.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace tallimer::workbook {
namespace {

// Folds ASCII letters by hand, so the result does not depend on the locale.
std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

struct IconvCloser {
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

// iconv_open reports failure as -1, not null. Mapping it to null lets callers test the pointer and
// keeps -1 from reaching iconv_close.
Iconv Open(const std::string& from)
{
    iconv_t handle = iconv_open("UTF-8", from.c_str());
    return Iconv(handle == reinterpret_cast<iconv_t>(-1) ? nullptr : handle);
}

} // namespace

std::optional<std::string> EncodingOfLabel(std::string_view label)
{
    while (!label.empty() && (label.front() == ' ' || label.front() == '\t' || label.front() == '"' || label.front() == '\''))
        label.remove_prefix(1);
    while (!label.empty() && (label.back() == ' ' || label.back() == '\t' || label.back() == '"' || label.back() == '\''))
        label.remove_suffix(1);
    // An empty name must not reach iconv_open, where common implementations take it for the
    // locale's own encoding.
    if (label.empty() || label.size() > 40)
        return std::nullopt;
    const std::string name = Lowered(label);
    for (const char* gb : {"gb2312", "gbk", "gb18030", "x-gbk", "cp936", "windows-936", "ms936", "euc-cn", "csgb2312",
                           "chinese", "iso-ir-58", "gb_2312-80", "gb_2312", "csiso58gb231280", "x-euc-cn"})
        if (name == gb)
            return "GB18030";
    if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8" || name.starts_with("utf-16") ||
        name == "unicode" || name == "ucs-2")
        return "UTF-8";
    // Browsers read Latin-1 and ASCII as Windows' Western code page.
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii")
        return "CP1252";
    // Opened just to test the name; the descriptor closes again at the end of the condition.
    if (!Open(name))
        return std::nullopt;
    return name;
}

bool IsValidUtf8(std::string_view bytes)
{
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could start nothing but overlong forms, so they end in the false branch, as do
        // stray continuation bytes and F5 upwards.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 90 starts U+10000, the first character that needs four bytes; F4 8F ends at
            // U+10FFFF, the last there is.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length is tested first, which keeps p[1] and the loop below inside the bytes: E4 BD
        // at the very end has 2 bytes left of 3 and is refused.
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += length;
    }
    return true;
}

std::string ChooseEncoding(std::string_view bytes, const std::optional<std::string>& named)
{
    if (named)
        return *named;
    return IsValidUtf8(bytes) ? "UTF-8" : "GB18030";
}

std::string ToUtf8(std::string_view bytes, const std::string& encoding)
{
    // Text marked UTF-8 that is not valid goes on to iconv, so its bad bytes are replaced instead
    // of failing the page.
    if (encoding == "UTF-8" && IsValidUtf8(bytes)) {
        if (bytes.size() > kTextLimit)
            throw TooLarge("the page");
        return std::string(bytes);
    }
    const Iconv converter = Open(encoding);
    if (!converter)
        throw Damaged("the page", TrNoop("its text is in an encoding that cannot be read"));
    std::string text;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char piece[65536];
    while (inLeft > 0) {
        char* out = piece;
        std::size_t outLeft = sizeof piece;
        const std::size_t done = iconv(static_cast<iconv_t>(converter.get()), &in, &inLeft, &out, &outLeft);
        // Read at once, since the append below may allocate and change errno.
        const int error = errno;
        // Appended before the error is looked at: what iconv converted ahead of a bad byte is
        // already in piece.
        if (!AppendWithin(text, std::string_view(piece, sizeof piece - outLeft), kTextLimit))
            throw TooLarge("the page");
        // E2BIG means piece is full; in and inLeft have moved on, so the next round resumes there.
        if (done != static_cast<std::size_t>(-1) || error == E2BIG)
            continue;
        // A byte that starts no character, or a character cut off at the end.
        if (!AppendWithin(text, "\xEF\xBF\xBD", kTextLimit))
            throw TooLarge("the page");
        // EINVAL is a character cut off at the end, and one U+FFFD stands for all of it. Otherwise
        // one byte is skipped and conversion resumes: 61 FF 62 read as UTF-8 gives a, U+FFFD, b.
        if (error == EINVAL)
            break;
        ++in;
        --inLeft;
    }
    return text;
}

} // namespace tallimer::workbook

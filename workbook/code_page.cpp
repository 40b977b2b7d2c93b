#include "workbook/code_page.h"

#include "base/messages.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tallimer::workbook {
namespace {

// iconv's name of a Windows code page number.
std::string IconvName(std::uint16_t number)
{
    switch (number) {
    case 367: return "ASCII";
    case 10000:
    case 32768: return "MACINTOSH";
    // UTF-16 is BIFF8's; a BIFF5 workbook that names it, or Excel's own
    // "Windows ANSI" 32769, keeps the Western code page.
    case 1200:
    case 32769: return "CP1252";
    default: return "CP" + std::to_string(number);
    }
}

iconv_t Handle(void* handle) { return static_cast<iconv_t>(handle); }

} // namespace

CodePage::CodePage(std::uint16_t number) : iconv_(iconv_open("UTF-8", IconvName(number).c_str()))
{
    if (Handle(iconv_) == reinterpret_cast<iconv_t>(-1))
        throw Damaged("the workbook", TrNoop("its text is in an encoding that cannot be read"));
}

CodePage::~CodePage() { iconv_close(Handle(iconv_)); }

std::string CodePage::ToUtf8(std::string_view bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string text;
    // A byte of these code pages is at most three bytes of UTF-8.
    text.resize(bytes.size() * 3 + 4);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = text.data();
    std::size_t outLeft = text.size();
    iconv(Handle(iconv_), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(Handle(iconv_), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG || outLeft < 3)
            break; // cannot be: room was made for the longest text
        // A byte that is no character, or a character cut off at the end.
        static constexpr char kReplacement[] = "\xef\xbf\xbd";
        std::copy(kReplacement, kReplacement + 3, out);
        out += 3;
        outLeft -= 3;
        if (errno == EINVAL)
            break;
        ++in;
        --inLeft;
    }
    text.resize(text.size() - outLeft);
    return text;
}

} // namespace tallimer::workbook

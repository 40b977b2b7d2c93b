// The report block and the GBK writer over arbitrary unit names, invalid
// UTF-8 included: always 22 lines, valid GBK, a CR LF after every line and
// nowhere else, and the other lines untouched by the name.

#include "base/gbk.h"
#include "record/record.h"

#include <cstdint>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <string_view>

namespace {

bool IsValidGbk(const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dest = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &dest, &outLeft);
    iconv_close(cd);
    return result != static_cast<std::size_t>(-1) && inLeft == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallimer;
    const std::string_view unit(reinterpret_cast<const char*>(data), size);
    static const ReportBlock reference = MakeReportBlock(ResultTexts{}, "", "7/5/10");
    const ReportBlock block = MakeReportBlock(ResultTexts{}, unit, "7/5/10");
    for (std::size_t i = 0; i < kBlockLines; ++i)
        if (i != 3 && block[i] != reference[i])
            std::abort();

    const std::string bytes = RecordFileBytes({block.begin(), block.end()});
    if (!IsValidGbk(bytes))
        std::abort();
    std::size_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool lineEnd = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        if (lineEnd) {
            ++lines;
            ++i;
        } else if (bytes[i] == '\r' || bytes[i] == '\n') {
            std::abort();
        }
    }
    if (lines != kBlockLines || bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n")
        std::abort();
    return 0;
}

#include "cli/table_encoding.h"

#include "base/gbk.h"
#include "cli/errors.h"
#include "cli/shown_text.h"

namespace tallimer::cli {
namespace {

std::string Quoted(std::string_view raw)
{
    std::string text = "'";
    text += ShownItem(raw);
    text += '\'';
    return text;
}

} // namespace

void CheckCellText(std::string_view raw, bool gbk)
{
    if (std::memchr(raw.data(), '\0', raw.size()))
        throw CellTextError(Tr("%1 holds a NUL byte", {Quoted(raw)}));
    bool valid = true;
    if (gbk) {
        for (std::size_t i = 0; i < raw.size() && valid; ++i) {
            const auto b = static_cast<unsigned char>(raw[i]);
            if (b < 0x80)
                continue;
            const auto next = static_cast<unsigned char>(i + 1 < raw.size() ? raw[i + 1] : '\0');
            valid = IsGbkPair(b, next);
            ++i;
        }
        // A pair GBK leaves unassigned decodes to U+FFFD, which GBK itself
        // cannot hold.
        valid = valid && DecodeGbk(raw).find("\xEF\xBF\xBD") == std::string::npos;
    } else {
        valid = IsUtf8(raw);
    }
    if (!valid)
        throw CellTextError(gbk ? Tr("%1 is not GBK, the table's encoding", {Quoted(raw)})
                                : Tr("%1 is not UTF-8, the table's encoding", {Quoted(raw)}));
}

} // namespace tallimer::cli

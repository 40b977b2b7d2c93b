#include "cli/table_encoding.h"

#include "base/gbk.h"
#include "cli/errors.h"
#include "cli/shown_text.h"
#include "cli/table_text.h"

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
        // GB18030, of which GBK is a part: a text iconv takes whole. Its
        // unassigned pairs map to the private use area, not to U+FFFD.
        valid = Gb18030ToUtf8(raw).has_value();
    } else {
        valid = IsUtf8(raw);
    }
    if (!valid)
        throw CellTextError(gbk ? Tr("%1 is not GB18030, the table's encoding", {Quoted(raw)})
                                : Tr("%1 is not UTF-8, the table's encoding", {Quoted(raw)}));
}

} // namespace tallimer::cli

/*
 * Handles the rarer cases of a data row, which the inline readers in cli/table_row.h hand over
 * once their quick checks fail. Cells past the wanted ones are counted to tell a long or a blank
 * row, wide blanks are stripped from a score, summary rows are told from students' rows, and
 * full-width digits are folded before the full parse. No state is kept between calls, and a
 * trimmed cell is a view into the caller's bytes, valid only as long as they are.
 */
#include "cli/table_row.h"

#include "cli/errors.h"
#include "sheet/full_width.h"

#include <array>

namespace tallimer::cli {
namespace {

// The cells of a row's rest, each as it stands, quotes included.
template <class Each>
void ForEachRestCell(std::string_view rest, char delimiter, Each&& each)
{
    std::size_t from = 0;
    // With <= an empty rest still gives one empty cell, and a delimiter at the end gives a last
    // empty one: "a,," gives "a", "" and "".
    while (from <= rest.size()) {
        std::size_t at = from;
        bool quoted = false;
        while (at < rest.size() && (quoted || rest[at] != delimiter)) {
            // A doubled quote flips this twice, so a delimiter after it is still inside the quoted
            // cell.
            quoted ^= rest[at] == '"';
            ++at;
        }
        each(rest.substr(from, at - from));
        from = at + 1;
    }
}

bool IsBlankCell(std::string_view cell)
{
    cell = TrimBlanks(cell);
    return cell.empty() || cell == "\"\"";
}


} // namespace

std::size_t FilledCells(std::string_view rest, char delimiter)
{
    std::size_t index = 0;
    std::size_t filled = 0;
    ForEachRestCell(rest, delimiter, [&](std::string_view cell) {
        // Counted from 1, so that 0 can mean no filled cell: " ,x,," gives 2.
        ++index;
        if (!IsBlankCell(cell))
            filled = index;
    });
    return filled;
}

bool IsBlankRest(std::string_view rest, char delimiter)
{
    return FilledCells(rest, delimiter) == 0;
}

std::string_view TrimWideBlanks(std::string_view cell, bool gbk)
{
    // UTF-8's no-break space and ideographic space; GBK's ideographic
    // space (GBK has no no-break space).
    static constexpr std::string_view kUtf8[] = {"\xC2\xA0", "\xE3\x80\x80"};
    static constexpr std::string_view kGbk = "\xA1\xA1";
    // Repeats until a pass takes nothing off, as wide and ASCII blanks may alternate.
    for (bool trimmed = true; trimmed && !cell.empty();) {
        trimmed = false;
        if (gbk) {
            if (cell.starts_with(kGbk)) {
                cell.remove_prefix(kGbk.size());
                trimmed = true;
            }
            // A GBK text's characters are found from its start: the last
            // two bytes may be the end of one and a character of their own.
            std::size_t at = 0;
            while (at + 2 < cell.size())
                at += static_cast<unsigned char>(cell[at]) >= 0x81 ? 2 : 1;
            // For the bytes B0 A1 A1 the walk goes from 0 to 2, past the start of the last two
            // bytes, so nothing is cut.
            if (at + 2 == cell.size() && cell.substr(at) == kGbk) {
                cell.remove_suffix(kGbk.size());
                trimmed = true;
            }
        } else {
            for (const std::string_view blank : kUtf8) {
                if (cell.starts_with(blank)) {
                    cell.remove_prefix(blank.size());
                    trimmed = true;
                }
                if (cell.ends_with(blank)) {
                    cell.remove_suffix(blank.size());
                    trimmed = true;
                }
            }
        }
        if (trimmed)
            cell = TrimBlanks(cell);
    }
    return cell;
}

std::optional<std::string> FoldFullWidth(std::string_view text, bool gbk)
{
    std::string folded;
    bool any = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            folded += text[i++];
            continue;
        }
        const FullWidthForm* form = FullWidthFormAt(text.substr(i), gbk);
        if (!form)
            return std::nullopt; // another character: no score, whatever the rest
        folded += form->ascii;
        i += (gbk ? form->gbk : form->utf8).size();
        any = true;
    }
    // Plain ASCII gives nothing too, and the caller then parses the text as it stands.
    if (!any)
        return std::nullopt;
    return folded;
}

// Each label must start with a byte past ASCII: SummaryLabel and isLabel both go by the first
// byte, and would pass over any other.
std::vector<std::string> SummaryLabels()
{
    return {"平均分", "平均", "平均成绩", "本班平均", "班级平均", "年级平均", "全级平均", "合计", "总计",
            "小计",   "统计", "最高分",   "最低分",   "及格率",   "优秀率",   "优良率",   "低分率", "参考人数",
            "实考人数", "应考人数"};
}

std::optional<std::size_t> SummaryLabelOf(const std::vector<std::string_view>& cells, const RowColumns& columns,
                                          const CellRules& rules)
{
    const auto isLabel = [&](std::string_view cell) {
        cell = TrimScoreCell(cell, rules.gbk);
        return !cell.empty() && static_cast<unsigned char>(cell.front()) >= 0x80 &&
               std::find(rules.summary.begin(), rules.summary.end(), cell) != rules.summary.end();
    };
    // The group cell counts wherever it stands, even after a cell of other text that would end the
    // search below.
    if (columns.group && *columns.group < cells.size() && isLabel(cells[*columns.group]))
        return columns.group;
    for (std::size_t i = 0; i < columns.wanted && i < cells.size(); ++i) {
        const std::string_view cell = TrimBlanks(cells[i]);
        if (cell.empty())
            continue;
        const auto first = static_cast<unsigned char>(cell.front());
        // Judged by the first byte alone, so "3班" is passed over like a number.
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')
            continue;
        if (isLabel(cell))
            return i;
        // The first cell of other text settles it: a student's name ends the search, whatever
        // follows.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string DecimalCommaHint(std::string_view score, char decimalMark)
{
    if (decimalMark == ',' || score.find(',') == std::string_view::npos)
        return {};
    // A trial parse, its value dropped: only whether it throws matters.
    try {
        (void)ScoreOf(score, ',');
    } catch (const Error&) {
        return {};
    }
    return Tr(" It reads as a score with a decimal comma: give --decimal-mark ,");
}

} // namespace tallimer::cli

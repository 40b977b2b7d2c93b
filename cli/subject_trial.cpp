#include "cli/subject_trial.h"

#include "base/errors.h"
#include "base/messages.h"
#include "sheet/score_scan.h"
#include "sheet/statistics.h"

#include <algorithm>

namespace tallimer::cli {
namespace {

// A column that sums the subjects: 总分, 总成绩, 合计, 总计, 总分(750).
bool IsTotal(std::string_view name)
{
    return name.starts_with("总分") || name == "总成绩" || name == "合计" || name == "总计";
}

// A column of ranks: 名次, 排名, 班排, 级排, 校排, 年级排名, 班名次.
bool IsRank(std::string_view name)
{
    return name.ends_with("名次") || name.ends_with("排名") || name.ends_with("排");
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

Trial TrialOf(std::string_view name)
{
    if (name.empty() || name.ends_with("号") || name == "ID" || name == "id")
        return Trial::None;
    return IsTotal(name) || IsRank(name) ? Trial::PassOver : Trial::Subject;
}

TrialCell JudgeTrialCell(std::string_view cell, const CellRules& rules, bool uncalculated)
{
    cell = TrimScoreCell(cell, rules.gbk);
    if (cell.empty() || std::find(rules.absent.begin(), rules.absent.end(), cell) != rules.absent.end())
        return TrialCell::Nothing;
    double x = 0;
    bool score = ReadShortItem(cell.data(), cell.size(), rules.decimalMark, x);
    if (!score && uncalculated)
        return TrialCell::Score;
    if (!score) {
        const std::optional<std::string> folded = FoldFullWidth(cell, rules.gbk);
        try {
            x = ScoreOf(folded ? std::string_view(*folded) : cell, rules.decimalMark);
            score = true;
        } catch (const Error&) {
        }
    }
    // A number past the largest full mark is no score of a paper (an
    // identity number, a year).
    return score && x <= BandRule::kMaxFullMark ? TrialCell::Score : TrialCell::NoScore;
}

std::string SubjectsNote(const std::vector<std::string>& subjects, const std::vector<std::string>& passedOver)
{
    std::vector<std::string> named;
    for (const std::string& name : passedOver)
        named.push_back(Tr("%1 (%2)", {name, IsTotal(name) ? Tr("a total") : Tr("a rank")}));
    return named.empty() ? Tr("the subjects: %1", {Joined(subjects)})
                         : Tr("the subjects: %1; passed over: %2", {Joined(subjects), Joined(named)});
}

} // namespace tallimer::cli

#include "analysis/analysis.h"

#include <algorithm>

namespace tallimer::analysis {

void RankByMean(Subject& subject)
{
    std::vector<ClassRow*> ranked;
    for (ClassRow& row : subject.rows) {
        row.rank.reset();
        if (!row.wholeGrade && row.figures.n > 0)
            ranked.push_back(&row);
    }
    // The mean is compared as the figures hold it, not as its text: two
    // classes whose texts agree to the last digit shown share a rank only
    // when their means are equal.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ClassRow* a, const ClassRow* b) { return a->figures.mean > b->figures.mean; });
    for (std::size_t i = 0; i < ranked.size(); ++i)
        ranked[i]->rank = i > 0 && ranked[i]->figures.mean == ranked[i - 1]->figures.mean
                              ? *ranked[i - 1]->rank
                              : static_cast<int>(i + 1);
}

bool LooksLikeFormula(std::string_view text)
{
    return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
}

std::string SafeCellText(std::string_view text)
{
    std::string out;
    if (LooksLikeFormula(text))
        out += '\'';
    out += text;
    return out;
}

std::array<std::string, kResultCount> SummaryCaptions(const Subject& subject)
{
    return CaptionsFor(subject.rule).summary;
}

std::vector<SummaryColumn> SummaryColumns(const std::array<std::string, kResultCount>& figureCaptions,
                                          SummaryShape shape)
{
    using Kind = SummaryColumn::Kind;
    std::vector<SummaryColumn> columns{{Kind::Unit, 0, "单位名称"}};
    if (shape.subject)
        columns.push_back({Kind::Subject, 0, "科目"});
    for (std::size_t i = 0; i < kResultCount; ++i)
        columns.push_back({Kind::Figure, i, figureCaptions[i]});
    if (shape.absent)
        columns.push_back({Kind::Absent, 0, "缺考人数"});
    if (shape.rank)
        columns.push_back({Kind::Rank, 0, "名次"});
    return columns;
}

std::vector<SummaryColumn> SummaryColumns(const Subject& subject)
{
    return SummaryColumns(SummaryCaptions(subject), SummaryShape{});
}

} // namespace tallimer::analysis

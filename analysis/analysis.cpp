/*
 * Ranks a subject's classes by mean, and decides which columns a summary table has and what stands
 * in its cells. The column functions return a list of SummaryColumn, and CellOf turns one row and
 * one of those columns into a typed cell, so a table is made by walking the list for its rows.
 * Cells of the rank column show what the rows hold at that moment, so RankByMean has to run before
 * they are asked for.
 */
#include "analysis/analysis.h"

#include <algorithm>

namespace tallimer::analysis {

void RankByMean(Subject& subject)
{
    // Sorting pointers leaves subject.rows in its own order while the ranks are written through to
    // it; the rows must not be added to or removed while these are held.
    std::vector<ClassRow*> ranked;
    for (ClassRow& row : subject.rows) {
        // Cleared for the rows that will not be ranked too, so that a second call leaves no rank
        // from an earlier one.
        row.rank.reset();
        if (!row.wholeGrade && row.figures.n > 0)
            ranked.push_back(&row);
    }
    // The mean is compared as the figures hold it, not as its text: two
    // classes whose texts agree to the last digit shown share a rank only
    // when their means are equal.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ClassRow* a, const ClassRow* b) { return a->figures.mean > b->figures.mean; });
    // Goes from the highest mean down, so the row before has its rank by the time a tie copies it.
    // Means of 80, 75, 75 and 70 give 1 and 2, then the third copies 2 and the fourth takes its
    // position, 3 + 1 = 4.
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
    // A negative number such as "-5" matches too and would become "'-5", so this is for names and
    // not for figures.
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
    // The unit stands first, and ClassTable counts on that when it wraps the names of its front
    // column.
    std::vector<SummaryColumn> columns{{Kind::Unit, 0, "单位名称"}};
    if (shape.subject)
        columns.push_back({Kind::Subject, 0, "科目"});
    for (std::size_t i = 0; i < kResultCount; ++i)
        columns.push_back({Kind::Figure, i, figureCaptions[i]});
    if (shape.absent)
        columns.push_back({Kind::Absent, 0, "缺考人数"});
    if (shape.rank)
        columns.push_back({Kind::Rank, 0, "名次"});
    // Without the exam figures the segment captions in shape are passed over too.
    if (!shape.examFigures)
        return columns;
    for (const RateDescription& rate : kRateDescriptions) {
        const auto which = static_cast<std::size_t>(rate.id);
        columns.push_back({Kind::RateCount, which, std::string(rate.countCaption)});
        // The pass rate is among the fourteen already.
        if (rate.id != Rate::Pass)
            columns.push_back({Kind::RateShare, which, std::string(rate.rateCaption)});
    }
    if (shape.rank) {
        columns.push_back({Kind::MeanGap, 0, "均分差"});
        columns.push_back({Kind::MeanGapRate, 0, "超均率"});
        for (const RateDescription& rate : kRateDescriptions)
            columns.push_back({Kind::RateRank, static_cast<std::size_t>(rate.id), std::string(rate.rankCaption)});
    }
    columns.push_back({Kind::Difficulty, 0, "难度"});
    columns.push_back({Kind::Discrimination, 0, "区分度"});
    for (std::size_t i = 0; i < shape.segments.size(); ++i)
        columns.push_back({Kind::Segment, i, shape.segments[i]});
    return columns;
}

std::vector<SummaryColumn> RateColumns(const Subject& subject)
{
    const auto captions = SummaryCaptions(subject);
    using Kind = SummaryColumn::Kind;
    const auto figure = [&](Result which) {
        const auto i = static_cast<std::size_t>(which);
        return SummaryColumn{Kind::Figure, i, captions[i]};
    };
    std::vector<SummaryColumn> columns{{Kind::Unit, 0, "单位名称"}, figure(Result::ckrs), figure(Result::pjf)};
    for (const RateDescription& rate : kRateDescriptions) {
        const auto which = static_cast<std::size_t>(rate.id);
        columns.push_back({Kind::RateCount, which, std::string(rate.countCaption)});
        // The pass rate's share is one of the fourteen texts, so its column is a Figure that
        // CellOf reads from row.texts and not a RateShare.
        columns.push_back(rate.id == Rate::Pass ? figure(Result::jgl)
                                                : SummaryColumn{Kind::RateShare, which, std::string(rate.rateCaption)});
    }
    columns.push_back({Kind::MeanGap, 0, "均分差"});
    columns.push_back({Kind::MeanGapRate, 0, "超均率"});
    columns.push_back({Kind::Rank, 0, "名次"});
    for (const RateDescription& rate : kRateDescriptions)
        columns.push_back({Kind::RateRank, static_cast<std::size_t>(rate.id), std::string(rate.rankCaption)});
    columns.push_back({Kind::Difficulty, 0, "难度"});
    columns.push_back({Kind::Discrimination, 0, "区分度"});
    return columns;
}

SummaryCell CellOf(const Subject& subject, const ClassRow& row, const SummaryColumn& column)
{
    using Type = SummaryCell::Type;
    const auto figure = [](const std::string& text) { return SummaryCell{Type::Figure, text, 0}; };
    const auto count = [](std::uint64_t n) { return SummaryCell{Type::Count, {}, n}; };
    // A missing rank gives an Empty cell, while a count of 0 stays a Count and can be shown as 0.
    const auto rank = [&](const std::optional<int>& r) {
        return r ? count(static_cast<std::uint64_t>(*r)) : SummaryCell{};
    };
    switch (column.kind) {
    case SummaryColumn::Kind::Unit:
        return {Type::Text, row.unit, 0};
    case SummaryColumn::Kind::Subject:
        return {Type::Text, subject.name, 0};
    case SummaryColumn::Kind::Figure:
        return figure(row.texts[column.figure]);
    case SummaryColumn::Kind::Absent:
        return count(row.absent);
    case SummaryColumn::Kind::Rank:
        return rank(row.rank);
    case SummaryColumn::Kind::RateCount:
        return count(row.rates[column.figure].count);
    case SummaryColumn::Kind::RateShare:
        return figure(row.rates[column.figure].text);
    case SummaryColumn::Kind::RateRank:
        return rank(row.rates[column.figure].rank);
    case SummaryColumn::Kind::MeanGap:
        return figure(row.meanGap);
    case SummaryColumn::Kind::MeanGapRate:
        return figure(row.meanGapRate);
    case SummaryColumn::Kind::Difficulty:
        return figure(row.difficulty);
    case SummaryColumn::Kind::Discrimination:
        return figure(row.discrimination);
    case SummaryColumn::Kind::Segment:
        // The column's index is not used, so columns made from another list of segments still find
        // the right count: a caption at position 3 of subject.segments gives row.segments[3]. The
        // loop ends with the shorter of the two lists.
        for (std::size_t i = 0; i < subject.segments.size() && i < row.segments.size(); ++i)
            if (subject.segments[i].caption == column.caption)
                return count(row.segments[i].count);
        return {};
    }
    return {};
}

std::vector<SummaryColumn> SummaryColumns(const Subject& subject)
{
    // The default shape gives 17 columns: the unit, the fourteen figures, the absent count and the
    // rank.
    return SummaryColumns(SummaryCaptions(subject), SummaryShape{});
}

} // namespace tallimer::analysis

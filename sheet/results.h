#pragma once
// The fourteen results described once: what each is called on the form, in
// the record block, in the summary table and to a screen reader, and what
// kind of figure it is. Every text that names a result comes from here, so
// adding or renaming one is one line.

#include "sheet/statistics.h"

#include <array>
#include <string_view>

namespace tallimer {

enum class ResultKind : std::uint8_t {
    Count,   // a number of scores
    Score,   // in the scores' unit: total, mean, highest, lowest
    Percent, // the pass rate
    Spread,  // variance and standard deviation
};

struct ResultDescription {
    Result id;                       // also the form's figure label
    ResultKind kind;
    // The report tool's JSON key; the bands have none, as they go in a
    // list of their own there.
    std::string_view jsonKey;
    // The bands' captions name their limits, which follow the full mark:
    // "{lo}" and "{hi}" stand for the band's lower and upper limit.
    std::string_view caption;        // the form's caption beside the figure
    std::string_view recordCaption;  // the record block's, before its colon
    std::string_view summaryCaption; // the summary table's header cell
    std::string_view accessibleName; // what a screen reader calls the figure
};

inline constexpr std::array<ResultDescription, kResultCount> kResultDescriptions{{
    {Result::ckrs, ResultKind::Count, "count", "参考人数：", "参考人数", "参考人数", "参考人数"},
    {Result::zf, ResultKind::Score, "total", "总    分：", "总    分", "总分", "总分"},
    {Result::pjf, ResultKind::Score, "mean", "平 均 分：", "平 均 分", "平均分", "平均分"},
    {Result::jgl, ResultKind::Percent, "pass_rate", "及 格 率：", "及 格 率", "及格率", "及格率"},
    {Result::zgf, ResultKind::Score, "highest", "最 高 分：", "最 高 分", "最高分", "最高分"},
    {Result::zdf, ResultKind::Score, "lowest", "最 低 分：", "最 低 分", "最低分", "最低分"},
    {Result::fangcha, ResultKind::Spread, "variance", "方    差：", "方    差", "方差", "方差"},
    {Result::pingjuncha, ResultKind::Spread, "std_dev", "标 准 差：", "标 准 差", "标准差", "标准差"},
    {Result::Labela, ResultKind::Count, "", "{hi}分及以上：", "{hi}分及以上", "{hi}分及以上", "{hi}分及以上人数"},
    {Result::Labelb, ResultKind::Count, "", "{lo}-{hi}分：", "{lo}--{hi}分", "{lo}-{hi}分", "{lo}-{hi}分人数"},
    {Result::Labelc, ResultKind::Count, "", "{lo}-{hi}分：", "{lo}--{hi}分", "{lo}-{hi}分", "{lo}-{hi}分人数"},
    {Result::Labeld, ResultKind::Count, "", "{lo}-{hi}分：", "{lo}--{hi}分", "{lo}-{hi}分", "{lo}-{hi}分人数"},
    {Result::Labele, ResultKind::Count, "", "{lo}-{hi}分：", "{lo}--{hi}分", "{lo}-{hi}分", "{lo}-{hi}分人数"},
    {Result::Labelf, ResultKind::Count, "", "{lo}分以下：", "{lo}分以下", "{lo}分以下", "{lo}分以下人数"},
}};

// Every caption of the fourteen results for a paper marked out of the
// rule's full mark. The record's captions end in "：", the bands' padded
// with blanks before it so that their colons stand in one column (Chinese
// characters taking two columns, as GBK bytes do).
struct ResultCaptions {
    std::array<std::string, kResultCount> form, record, summary, accessible;
};
ResultCaptions CaptionsFor(const BandRule& rule);

// The name of a result's figure label.
inline constexpr std::string_view ResultKey(Result which)
{
    return kResultNames[static_cast<std::size_t>(which)];
}

// The table is in the results' order, so a result's description is found
// by its number.
inline constexpr const ResultDescription& Describe(Result which)
{
    return kResultDescriptions[static_cast<std::size_t>(which)];
}

static_assert([] {
    for (std::size_t i = 0; i < kResultCount; ++i)
        if (static_cast<std::size_t>(kResultDescriptions[i].id) != i)
            return false;
    return true;
}());

// A band's lower limit (band 0, the top, to 4, the pass line) as
// captions show it: whole, or with its one decimal, and "." as its mark.
std::string BandLimitText(const BandRule& rule, std::size_t band);

// The first of the six band results, which follow it in order.
inline constexpr Result kFirstBand = Result::Labela;
inline constexpr std::size_t kBandCount = 6;

} // namespace tallimer

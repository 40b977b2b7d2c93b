/*
 * Works out a rate's line in points and as text, and cuts the full mark into captioned segments
 * from the top down.
 */
#include "analysis/exam_rules.h"

#include <string>

namespace tallimer::analysis {

double RateLines::Line(Rate rate, int fullMark) const
{
    // Both are exact integers as doubles, and one division rounds once.
    const auto hundredthsOfPoints =
        static_cast<double>(static_cast<long long>(hundredths[static_cast<std::size_t>(rate)]) * fullMark);
    // 8500 on a paper of 150 is 1275000 / 10000 = 127.5 points.
    return hundredthsOfPoints / 10000;
}

std::string RateLines::ShareText(Rate rate) const
{
    // Trailing zeros are dropped but an inner one is kept: 8750 gives "87.5", 8505 gives "85.05"
    // and 6000 gives "60".
    const int share = hundredths[static_cast<std::size_t>(rate)];
    std::string text = std::to_string(share / 100);
    if (const int rest = share % 100) {
        text += '.';
        text += static_cast<char>('0' + rest / 10);
        if (rest % 10)
            text += static_cast<char>('0' + rest % 10);
    }
    return text;
}

std::vector<SegmentLimits> SegmentsOf(int fullMark, int step)
{
    std::vector<SegmentLimits> segments;
    std::optional<int> upper;
    // Stopping above 0 leaves the rest to the open segment: 25 at steps of 10 gives 25-15, 15-5
    // and 5以下.
    for (int from = fullMark - step; from > 0; from -= step) {
        std::string caption = std::to_string(upper.value_or(fullMark));
        caption += '-';
        caption += std::to_string(from);
        segments.push_back({from, upper, std::move(caption)});
        upper = from;
    }
    std::string lowest = std::to_string(upper.value_or(fullMark));
    lowest += upper ? "以下" : "-0";
    segments.push_back({std::nullopt, upper, std::move(lowest)});
    return segments;
}

} // namespace tallimer::analysis

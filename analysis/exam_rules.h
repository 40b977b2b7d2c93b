#pragma once
// The lines and segments an exam office reads a class's scores by, and
// the shapes of the figures they give: 三率一分 (the shares of a class at
// or above the lines of 优秀, 良好 and 及格, and below that of 低分, with the
// mean), the segments of the full mark a class's scores fall in, and the
// whole grade's table of every score (一分一段).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::analysis {

enum class Rate : std::uint8_t { Excellent, Good, Pass, Low };
inline constexpr std::size_t kRateCount = 4;

struct RateDescription {
    Rate id;
    std::string_view name;         // as --rates names it
    std::string_view countCaption; // the summary table's captions
    std::string_view rateCaption;
    std::string_view rankCaption;
    std::string_view jsonName;     // "<name>_count", "<name>_rate"
    // The share of scores below the line, not at or above it: fewer is
    // better, so the class with the fewest ranks first.
    bool below;
};

inline constexpr std::array<RateDescription, kRateCount> kRateDescriptions{{
    {Rate::Excellent, "优秀", "优秀人数", "优秀率", "优秀率名次", "excellent", false},
    {Rate::Good, "良好", "良好人数", "良好率", "良好率名次", "good", false},
    {Rate::Pass, "及格", "及格人数", "及格率", "及格率名次", "pass", false},
    {Rate::Low, "低分", "低分人数", "低分率", "低分率名次", "low", true},
}};

inline constexpr const RateDescription& Describe(Rate rate) { return kRateDescriptions[static_cast<std::size_t>(rate)]; }

// The lines as shares of the full mark, in hundredths of a percent. The
// pass line is the bands' (60 %), so that 及格率 is the pass rate.
struct RateLines {
    static constexpr int kPassLine = 6000;
    std::array<int, kRateCount> hundredths{8500, 7500, kPassLine, 4000};

    // The line in points on a paper marked out of fullMark: the double
    // nearest the exact share, which a score reaches exactly when its
    // typed decimal does.
    double Line(Rate rate, int fullMark) const;
    // The share as a text: "85", "87.5".
    std::string ShareText(Rate rate) const;
};

// A segment of the full mark, from its lower limit up to the next one's
// (the top one up to the full mark and beyond, the lowest open below).
struct SegmentLimits {
    std::optional<int> from; // none: open below
    std::optional<int> to;   // none: the top segment, open above
    std::string caption;     // "150-140", "10以下"
};

// The segments of a paper marked out of fullMark at step points, from the
// top down: 150-140, 140-130, ... 20-10, and below 10. step is from 1 to
// below fullMark.
std::vector<SegmentLimits> SegmentsOf(int fullMark, int step);

inline constexpr int kDefaultStep = 10;

struct SegmentCount {
    std::uint64_t count = 0;
    std::uint64_t cumulative = 0; // in this segment and those above it
};

// A line of the whole grade's table of every score: from the highest
// down, the students with it, those with it or more, and their share.
struct OnePointRow {
    double score = 0;
    std::string scoreText;
    std::uint64_t count = 0;
    std::uint64_t cumulative = 0;
    std::string share; // percent of the students with a score
};

struct ExamRules {
    RateLines lines;
    int step = kDefaultStep;
};

} // namespace tallimer::analysis

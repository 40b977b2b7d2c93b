/*
 * Turns the spread of a class's scores, and that of its whole grade, into the counts and texts of
 * a ClassRow, then ranks the classes against each other. SetExamRules has to run first, because
 * AddExamFigures reads the lines and segments it leaves in the subject, and RankByRates last,
 * because it compares the counts AddExamFigures stored in the rows. Ratios are kept as 128-bit
 * integers up to the final text where a spread has an exact decimal sum; otherwise the figures
 * fall back to Extended arithmetic.
 */
#include "analysis/exam_figures.h"

#include "sheet/number_text.h"
#include "sheet/statistics.h"

#include <algorithm>

namespace tallimer::analysis {
namespace {

// Counts are unsigned, so they are made signed here before they enter a difference: a class below
// the grade's mean needs a negative gap, not one wrapped around.
__int128 Wide(std::uint64_t value) { return static_cast<__int128>(value); }

// An exponent of 0 gives 1. The result fits up to 10^38, the largest power of ten a signed 128-bit
// integer holds.
__int128 PowerOfTen(int exponent)
{
    __int128 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

// numerator / denominator for a denominator of either sign.
std::string RatioText(__int128 numerator, __int128 denominator, char decimalMark)
{
    // Moving the sign to the numerator keeps the value: 5 / -2 becomes -5 / 2. A zero denominator
    // passes through unchanged, so callers must rule it out.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return FormatRatio(numerator, denominator, decimalMark);
}

// The gap between a class's mean and the grade's, and that gap in percent
// of the grade's mean: exactly from the decimals' sums where every score
// has one, else at extended precision.
void SetMeanGap(ClassRow& row, const Distribution& spread, const Distribution& grade, char decimalMark)
{
    const std::uint64_t n = spread.count();
    const std::uint64_t gradeN = grade.count();
    const std::optional<ExactSum> sum = spread.Sum();
    const std::optional<ExactSum> gradeSum = grade.Sum();
    if (sum && gradeSum) {
        const int places = std::max(sum->places, gradeSum->places);
        const __int128 s = AtPlaces(*sum, places);
        const __int128 g = AtPlaces(*gradeSum, places);
        // s / (n 10^p) - g / (N 10^p) = (s N - g n) / (n N 10^p)
        const __int128 gap = s * Wide(gradeN) - g * Wide(n);
        // A class of 2 with the sum 170.5 in a grade of 5 with the sum 400 has s = 1705 and g =
        // 4000 at one place. The gap is 1705 * 5 - 4000 * 2 = 525, over 2 * 5 * 10, so 5.25; the
        // rate is 52500 / 8000 = 6.5625 percent. A grade whose sum is 0 has a gap but no rate.
        row.meanGap = RatioText(gap, Wide(n) * Wide(gradeN) * PowerOfTen(places), decimalMark);
        // ... / (g / (N 10^p)) * 100 = 100 (s N - g n) / (n g)
        if (g != 0)
            row.meanGapRate = RatioText(gap * 100, Wide(n) * g, decimalMark);
        return;
    }
    // The highest n of n scores are all of them, so this is the whole sum. Both counts are above 0
    // here, as AddExamFigures checks before calling.
    const Extended mean = spread.ApproximateSumOfHighest(n) / static_cast<Extended>(n);
    const Extended gradeMean = grade.ApproximateSumOfHighest(gradeN) / static_cast<Extended>(gradeN);
    row.meanGap = FormatReal(mean - gradeMean, decimalMark);
    if (gradeMean != 0)
        row.meanGapRate = FormatReal((mean - gradeMean) / gradeMean * 100, decimalMark);
}

// 难度, the mean over the full mark, and 区分度, the mean of the top 27 %
// less that of the bottom 27 %, over the full mark.
void SetPaperFigures(ClassRow& row, const Distribution& spread, int fullMark, char decimalMark)
{
    const std::uint64_t n = spread.count();
    // Integer division after adding 50 rounds half up: 50 students give 1400 / 100 = 14 for 13.5.
    // One student gives 77 / 100 = 0, two give 104 / 100 = 1.
    const std::uint64_t tail = (27 * n + 50) / 100;
    const std::optional<ExactSum> sum = spread.Sum();
    if (sum)
        row.difficulty = RatioText(sum->units, Wide(n) * fullMark * PowerOfTen(sum->places), decimalMark);
    else
        row.difficulty = FormatReal(spread.ApproximateSumOfHighest(n) / static_cast<Extended>(n) / fullMark,
                                    decimalMark);
    // A single score has no top and bottom to compare. Returning here keeps the difficulty already
    // set and spares the divisions by tail below.
    if (tail == 0)
        return;
    const std::optional<ExactSum> top = spread.SumOfHighest(tail);
    const std::optional<ExactSum> bottom = spread.SumOfLowest(tail);
    // The two sums may differ in decimal places, so both go to the larger number before
    // subtracting. With tails of 8, sums of 720 and 400 and a full mark of 100, the result is 320
    // / 800 = 0.4.
    if (top && bottom) {
        const int places = std::max(top->places, bottom->places);
        row.discrimination = RatioText(AtPlaces(*top, places) - AtPlaces(*bottom, places),
                                       Wide(tail) * fullMark * PowerOfTen(places), decimalMark);
    } else {
        const Extended gap = spread.ApproximateSumOfHighest(tail) - spread.ApproximateSumOfLowest(tail);
        row.discrimination = FormatReal(gap / static_cast<Extended>(tail) / fullMark, decimalMark);
    }
}

void SetRates(ClassRow& row, const Distribution& spread, const Subject& subject, char decimalMark)
{
    const std::uint64_t n = spread.count();
    for (const RateDescription& rate : kRateDescriptions) {
        ClassRow::RateFigure& figure = row.rates[static_cast<std::size_t>(rate.id)];
        const double line = subject.lines.Line(rate.id, subject.rule.fullMark());
        if (rate.id == Rate::Pass && subject.lines.hundredths[static_cast<std::size_t>(Rate::Pass)] == RateLines::kPassLine) {
            // The pass rate itself, as the fourteen give it, so that the
            // two never differ.
            figure.count = 0;
            // The last band is left out, as the one below the pass line. Writing the test as band
            // + 1 keeps it from wrapping when there are no bands.
            for (std::size_t band = 0; band + 1 < row.figures.bands.size(); ++band)
                figure.count += static_cast<std::uint64_t>(row.figures.bands[band]);
            figure.text = ResultText(row.texts, Result::jgl);
            continue;
        }
        // A pass line moved away from the bands' own comes through here too, since the bands can't
        // be split at another score.
        figure.count = rate.below ? spread.Below(line) : spread.AtLeast(line);
        figure.text = FormatReal(PercentOf(figure.count, n), decimalMark);
    }
}

void SetSegments(ClassRow& row, const Distribution& spread, const std::vector<SegmentLimits>& segments)
{
    // One walk down the scores, the segments being in their order too.
    row.segments.clear();
    // The walk relies on scores running from the highest down. With lower limits 90 and 80, one
    // 95, two 90s and one 85 give the counts 3 and 1 and the cumulative counts 3 and 4. A score
    // above the full mark falls in the top segment, and the last segment, having no lower limit,
    // takes whatever is left.
    const std::vector<ScoreCount>& scores = spread.scores();
    auto next = scores.begin();
    std::uint64_t reached = 0;
    for (const SegmentLimits& segment : segments) {
        const std::uint64_t above = reached;
        for (; next != scores.end() && (!segment.from || next->score >= *segment.from); ++next)
            reached += next->count;
        row.segments.push_back({reached - above, reached});
    }
}

// An empty grade gives an empty table, so the share is never taken of a count of 0.
std::vector<OnePointRow> OnePointTable(const Distribution& grade, char decimalMark)
{
    std::vector<OnePointRow> table;
    table.reserve(grade.scores().size());
    std::uint64_t cumulative = 0;
    for (const ScoreCount& each : grade.scores()) {
        cumulative += each.count;
        table.push_back({each.score, FormatReal(each.score, decimalMark), each.count, cumulative,
                         FormatReal(PercentOf(cumulative, grade.count()), decimalMark)});
    }
    return table;
}

} // namespace

void SetExamRules(Subject& subject, const Distribution& grade, const ExamRules& rules, char decimalMark)
{
    subject.lines = rules.lines;
    subject.segments = SegmentsOf(subject.rule.fullMark(), rules.step);
    subject.onePoint = OnePointTable(grade, decimalMark);
}

void AddExamFigures(const Subject& subject, ClassRow& row, const Distribution& spread, const Distribution& grade,
                    char decimalMark)
{
    // Done before the check for an empty class, so that its row still has one entry, of zeros, for
    // each of the subject's segments.
    SetSegments(row, spread, subject.segments);
    // The figures below divide by the number of scores.
    if (spread.count() == 0)
        return;
    SetRates(row, spread, subject, decimalMark);
    if (!row.wholeGrade && grade.count() > 0)
        SetMeanGap(row, spread, grade, decimalMark);
    SetPaperFigures(row, spread, subject.rule.fullMark(), decimalMark);
}

void RankByRates(Subject& subject)
{
    for (const RateDescription& rate : kRateDescriptions) {
        const auto which = static_cast<std::size_t>(rate.id);
        std::vector<ClassRow*> ranked;
        for (ClassRow& row : subject.rows) {
            // Cleared for all rows, so that ranking again leaves no old rank on a row that no
            // longer takes part.
            row.rates[which].rank.reset();
            // A class without students would make both products in compare 0 and so tie with all
            // the others, which would break the sort's ordering.
            if (!row.wholeGrade && row.figures.n > 0)
                ranked.push_back(&row);
        }
        // a's share against b's, exactly: count_a / n_a against count_b / n_b.
        const auto compare = [&](const ClassRow* a, const ClassRow* b) {
            // Cross-multiplying avoids rounding: 18 of 40 against 27 of 60 gives 1080 on both
            // sides, a true tie.
            const __int128 left = Wide(a->rates[which].count) * Wide(static_cast<std::uint64_t>(b->figures.n));
            const __int128 right = Wide(b->rates[which].count) * Wide(static_cast<std::uint64_t>(a->figures.n));
            return left < right ? -1 : left > right ? 1 : 0;
        };
        // Classes with equal shares stay in the order of the subject's rows.
        std::stable_sort(ranked.begin(), ranked.end(), [&](const ClassRow* a, const ClassRow* b) {
            return rate.below ? compare(a, b) < 0 : compare(a, b) > 0;
        });
        // Ties take the rank of the class before, which this loop has already set, and the next
        // class skips ahead by its position: shares of 90, 80, 80 and 70 percent rank 1, 2, 2, 4.
        for (std::size_t i = 0; i < ranked.size(); ++i)
            ranked[i]->rates[which].rank = i > 0 && compare(ranked[i], ranked[i - 1]) == 0
                                               ? *ranked[i - 1]->rates[which].rank
                                               : static_cast<int>(i + 1);
    }
}

} // namespace tallimer::analysis

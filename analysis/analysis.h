#pragma once
// An exam's analysis as an exam office hands it out: for every subject,
// each class's figures side by side, the whole grade last, the classes
// ranked by their mean. The report tool fills it from a table; the
// workbook and the printed report are made from it, and the window prints
// one class of it.

#include "analysis/exam_rules.h"
#include "sheet/results.h"
#include "sheet/statistics.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::analysis {

// The unit of the whole grade's row.
inline constexpr std::string_view kWholeGrade = "全年级";

// One class's row of a subject (or the whole grade's).
struct ClassRow {
    std::string unit;
    Figures figures;
    ResultTexts texts; // the fourteen texts, as the window shows them
    std::uint64_t absent = 0;
    std::optional<int> rank; // by mean within the subject; none for the whole grade or no scores
    bool wholeGrade = false;

    // What an exam office reads beyond the fourteen (analysis/exam_figures.h);
    // empty texts where there is no such figure.
    struct RateFigure {
        std::uint64_t count = 0;
        std::string text;        // percent of the students with a score
        std::optional<int> rank; // among the classes, as rank is
    };
    std::array<RateFigure, kRateCount> rates; // 优秀, 良好, 及格, 低分
    std::string meanGap;        // 均分差: the class's mean less the whole grade's
    std::string meanGapRate;    // 超均率: that gap in percent of the grade's mean
    std::string difficulty;     // 难度: the mean over the full mark
    std::string discrimination; // 区分度: the top 27 % less the bottom 27 %, over the full mark
    std::vector<SegmentCount> segments; // as the subject's segments
};

struct Subject {
    std::string name;                        // the column's name (or number)
    BandRule rule{BandRule::kDefaultFullMark}; // its full mark
    std::vector<ClassRow> rows;               // classes in order of first appearance, the whole grade last
    RateLines lines;                          // of its rates
    std::vector<SegmentLimits> segments;      // of its spread, from the top down
    std::vector<OnePointRow> onePoint;        // the whole grade's every score
};

struct Analysis {
    std::string title; // of the printed report: the table's file name unless given
    std::string stamp; // when it was made, as the record block writes it
    std::vector<Subject> subjects;
    // The workbook's 一分一段 sheets: beside the others, or alone (a workbook
    // of the table of every score).
    bool onePointSheets = false;
    bool onePointOnly = false;
};

// Ranks the classes of a subject by mean, the highest first; classes of
// equal mean share a rank, and the next takes its place in the order
// (1, 2, 2, 4). The whole grade's row and classes without scores get none.
void RankByMean(Subject& subject);

// Whether a spreadsheet program would take a cell of this text, as a
// comma-separated file gives it, for a formula: one that starts with "=",
// "+", "-" or "@" (a class named "=1+1" must not be worked out).
bool LooksLikeFormula(std::string_view text);

// A name for a cell of a comma-separated file: one that looks like a
// formula gets a leading apostrophe, which spreadsheet programs read as
// "this is text".
std::string SafeCellText(std::string_view text);

// The captions of a subject's fourteen results in a summary table.
std::array<std::string, kResultCount> SummaryCaptions(const Subject& subject);

// One column of a summary table of classes. The CSV summary, the
// workbook's subject sheets and the printed report's tables walk the same
// list, so that a column is added, named and placed in one place.
struct SummaryColumn {
    enum class Kind : std::uint8_t {
        Unit,
        Subject,
        Figure,
        Absent,
        Rank,
        // Beyond the fourteen (analysis/exam_figures.h): figure says which
        // rate, or which segment.
        RateCount,
        RateShare,
        RateRank,
        MeanGap,
        MeanGapRate,
        Difficulty,
        Discrimination,
        Segment,
    };
    Kind kind = Kind::Figure;
    std::size_t figure = 0; // which of the fourteen, for a figure's column
    std::string caption;
};

// The columns a table has beyond the unit and the fourteen figures.
struct SummaryShape {
    bool subject = false; // several subjects in one table: 科目, after the unit
    bool absent = true;   // 缺考人数
    bool rank = true;     // 名次
    // The figures beyond the fourteen, after every other column: the rates
    // with their counts, against the grade (and the ranks by rate, with
    // rank), the paper, and the segments under these captions.
    bool examFigures = false;
    std::vector<std::string> segments;
};

// The columns of a subject's 三率一分 table, as the workbook and the
// printed report give it: the unit, the count and the mean, each rate's
// count and share, 均分差, 超均率, the ranks by mean and by each rate, 难度
// and 区分度.
std::vector<SummaryColumn> RateColumns(const Subject& subject);

// What a summary table's cell holds: a text (a name), a figure's exact
// text, a count, or nothing.
struct SummaryCell {
    enum class Type : std::uint8_t { Empty, Text, Figure, Count };
    Type type = Type::Empty;
    std::string text;
    std::uint64_t count = 0;
};

// The cell of row in column, row being one of subject's rows. A segment's
// column finds the subject's segment by its caption: none, nothing.
SummaryCell CellOf(const Subject& subject, const ClassRow& row, const SummaryColumn& column);

// The columns in order: 单位名称, 科目, the figures under their captions,
// 缺考人数 and 名次, as the shape has them.
std::vector<SummaryColumn> SummaryColumns(const std::array<std::string, kResultCount>& figureCaptions,
                                          SummaryShape shape);
// A subject's table, its captions the subject's: every column.
std::vector<SummaryColumn> SummaryColumns(const Subject& subject);

} // namespace tallimer::analysis

#pragma once
// Scores from one column of delimited tables (spreadsheet exports), with
// one set of figures for each value of a group column. Quoting follows
// RFC 4180 (cli/csv_scan.h). An input that starts with a UTF-8 byte-order
// mark, or that is valid UTF-8 throughout, is UTF-8; any other is GBK, as
// spreadsheet programs on Chinese systems write it. Header names and group
// values are compared and handed out as UTF-8 text.

#include "analysis/score_distribution.h"
#include "cli/errors.h"
#include "cli/score_tally.h"
#include "cli/input.h"
#include "cli/table_notes.h"
#include "sheet/statistics.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallimer::cli {

// 缺考, 缺, 缺席, 免考.
std::vector<std::string> DefaultAbsentMarks();

struct TableOptions {
    std::string column;               // a header name, or a number from 1
    std::optional<std::string> group; // likewise
    bool header = false;              // the first row names the columns
    // One character, UTF-8; none: ',' or, for UTF-16 text, a tab, as
    // spreadsheet programs export it.
    std::optional<std::string> delimiter;
    // Rows passed over before the header (or the first data row).
    std::uint64_t skip = 0;
    // Texts of a score cell that mark an absent student, as an empty cell
    // does (UTF-8).
    std::vector<std::string> absent = DefaultAbsentMarks();
    // A workbook's sheet: its name or number from 1, hidden sheets
    // counted; empty, the first sheet not hidden that holds the columns
    // named (cli/table_source.h).
    std::string sheet;
    // Where the name of the first input's sheet goes when it is a workbook.
    std::string* sheetName = nullptr;
    // Where notes for the user go (rows passed over above the header);
    // none, they are not made.
    std::vector<std::string>* notes = nullptr;
    // Where notes go that are said whatever the user asked (two spellings
    // of a group read as one), each once; none, they are not made.
    std::vector<std::string>* warnings = nullptr;
    // Where the score column's name in the (first) table's header goes, or
    // the number given when the table has no header.
    std::string* columnName = nullptr;
    // The bytes the first pass may keep of the scores, so that the second
    // need not read the tables again; past it, they are read twice. By
    // default 64 MiB beyond the size of the files read, which the page
    // cache holds anyway.
    std::optional<std::uint64_t> keptScoresLimit;
    // The first pass reads files larger than this in parts of about this
    // size, on as many threads as the machine has cores (up to four).
    std::uint64_t partBytes = std::uint64_t{32} << 20;
    BandRule bands;                   // the paper's full mark
};

struct GroupFigures {
    std::string unit; // the group value; empty without a group column
    Figures figures;
    std::uint64_t absent = 0; // rows with an empty score cell or an absent mark
    // How many have each score, when asked for (ColumnRequest::spreads);
    // none for the whole grade, whose are its groups' together. Kept as
    // counted, each group's spread made when its figures are: a spread
    // takes more room than its count of each score.
    std::optional<ScoreTally> tally;
};

// The message for a table with no rows under its header: the table's
// inputs, named.
std::string NoScores(const std::deque<Input>& inputs);


// The figures of each group, in the order each group first appears, each
// over its scores in file order. Without a group column, one set. Throws
// ColumnError, InputError, or LineError for the rows and cells that stop
// the run, each as "FILE:LINE: column NAME: MESSAGE" (LINE is where the
// row starts) on a line of its own: all of them, up to kProblemsShown.
std::vector<GroupFigures> ComputeTable(std::deque<Input>& inputs, const TableOptions& options,
                                       char decimalMark);

// The columns of scores one reading computes, and how.
struct ColumnRequest {
    // Header names or numbers from 1, as the command line gives them.
    std::vector<std::string> given;
    // Instead of given, every column of scores: each whose cells are all
    // scores, absent marks or blanks, with at least one score, other than
    // the group column, a column of numbers that identify (a name ending
    // in 号, as 学号 and 考号 do, or "ID"), a total (总分, 合计 ...) or a
    // rank (名次, 班排 ...), in the first table's order.
    bool all = false;
    // With a group column, the figures of all groups as well.
    bool wholeGrade = false;
    // Each group's spread of scores (GroupFigures::spread).
    bool spreads = false;
    // The full mark of a column, from what the command line gave and the
    // header's name; none, options.bands holds for every column.
    std::function<int(const std::string& given, const std::string& name)> fullMark;
};

// One column's figures, or why it has none.
struct ColumnFigures {
    std::string given; // as asked for; for all columns, the header's name
    std::string name;  // the header's name, or the number given
    int fullMark = BandRule::kDefaultFullMark;
    std::vector<GroupFigures> groups; // in order of first appearance
    std::optional<GroupFigures> whole; // asked for, and grouped
    // The spread of every group's scores together, when spreads are asked
    // for: the whole grade's, --total or not.
    analysis::Distribution spread;
    // The rows and cells that stop this column, as ComputeTable's LineError
    // says them; empty when it was read through.
    std::string problems;
};

// The figures of several columns from one reading of the tables (two where
// the scores are more than memory keeps for the second pass), each as
// ComputeTable gives them, its problems its own. Throws as ComputeTable
// does for what stops every column (a header without a column named, text
// that is no table, a fault of the input), and ColumnError when all is
// asked for and no column is one of scores.
std::vector<ColumnFigures> ComputeColumns(std::deque<Input>& inputs, const TableOptions& options,
                                          const ColumnRequest& request, char decimalMark);

} // namespace tallimer::cli

#pragma once
// An exam's analysis from its tables: every subject asked for, each
// class's figures and the whole grade's, the classes ranked.

#include "analysis/analysis.h"
#include "analysis/exam_rules.h"
#include "cli/input.h"
#include "cli/table.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tallimer::cli {

// The full marks of a run: one for each subject named, and one for the
// rest. Read from "语文=150,数学=150,120".
struct FullMarks {
    int fallback = BandRule::kDefaultFullMark;
    std::vector<std::pair<std::string, int>> bySubject;

    // Throws UsageError for a text that is no such list.
    static FullMarks Parse(std::string_view text);
    int For(const std::string& given, const std::string& name) const;
};

// The lines of the rates from "优秀=90,良好=80,低分=30": shares of the full
// mark in percent, from 0 to 100 with up to two decimals; those not named
// keep their defaults. Throws UsageError for another name, a share out of
// range, 优秀 below 良好, or a pass line other than the bands' 60.
analysis::RateLines ParseRateLines(std::string_view text);

// The step of the segments, a whole number of points below every full
// mark the command line gives. Throws UsageError for any other.
int ParseStep(std::string_view text, const FullMarks& fullMarks);

// Whether a file name ends in end (".csv"), in any case.
bool EndsWith(std::string_view name, std::string_view end);

struct ExamOptions {
    TableOptions table;                // its column is set for each subject
    std::vector<std::string> subjects; // names or numbers from 1
    bool allSubjects = false;          // every column of scores (ColumnRequest::all)
    bool wholeGrade = false;           // a last row of all rows of each subject
    FullMarks fullMarks;
    // The figures beyond the fourteen (analysis/exam_figures.h), at these
    // lines and this step; a run that prints none of them reads no spreads.
    bool examFigures = false;
    analysis::ExamRules rules;
};

// The analysis of the tables: a subject for each column asked for, its
// rows the groups in order of first appearance (one unnamed row without a
// group column) and, when asked, the whole grade; the classes ranked when
// grouped. Every subject is read before a problem stops the run, and the
// problems of all are named. Throws as ComputeTable does, and UsageError
// for a full mark given for a subject that is not read.
analysis::Analysis AnalyseTables(std::deque<Input>& inputs, const ExamOptions& options, char decimalMark);

} // namespace tallimer::cli

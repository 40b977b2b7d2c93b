#pragma once
// The names of the workbook's sheets. A spreadsheet program refuses a file
// (or "repairs" it, dropping sheets) whose sheet names break its rules: at
// most 31 characters, none of [ ] : * ? / \, no apostrophe at either end,
// not "History", and no two alike, whatever their case. A subject's column
// name can be anything a table's header holds, so each subject's sheet
// gets a name made from it by fixed rules: the same analysis always gives
// the same names.

#include "analysis/analysis.h"

#include <string>
#include <string_view>
#include <vector>

namespace tallimer::analysis {

// The first sheet, the classes' means side by side.
inline constexpr std::string_view kSummarySheet = "汇总";

// A sheet name for each subject, in order. Each character a sheet name
// cannot hold (those above, control characters and bytes that are no
// UTF-8) becomes "_", as does an apostrophe at either end; the "_" of an
// escape of the file format ("_x0041_") becomes "＿"; an empty name
// becomes "科目" and the subject's position (from 1); a long name is cut
// to 31 characters (UTF-16 units, as the spreadsheet programs count); a
// name already taken (the summary's, "History", an earlier subject's)
// gets the first free "(2)", "(3)", ... at its end, cut shorter to fit.
std::vector<std::string> SubjectSheetNames(const std::vector<Subject>& subjects);

// A name for each subject's sheet of the figures beyond the fourteen: its
// name and " 分析", by the same rules, none of them one of taken (the
// subjects' sheets).
std::vector<std::string> SpreadSheetNames(const std::vector<Subject>& subjects, const std::vector<std::string>& taken);
// And its 一分一段 sheet's: its name and " 一分一段".
std::vector<std::string> OnePointSheetNames(const std::vector<Subject>& subjects, const std::vector<std::string>& taken);

} // namespace tallimer::analysis

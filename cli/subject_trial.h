#pragma once
// Which columns of a table are subjects, when the user names none: each
// column of the header is put on trial, and its cells say whether it is
// one of scores.

#include "cli/table_row.h"

#include <string>
#include <string_view>
#include <vector>

namespace tallimer::cli {

// How a header's column is tried.
enum class Trial {
    None,     // never a subject: a column without a name, or of numbers that identify (学号, 考号, ID)
    Subject,  // a subject if its cells are scores
    PassOver, // a total or a rank: its cells are scores, but it is no subject
};
Trial TrialOf(std::string_view name);

// What one cell says of its column: nothing (blank, or an absent mark), a
// score, or that the column holds something else. uncalculated: the cell
// is a formula of a workbook that was never calculated, which may hold
// anything and is taken as a score, so that its column is read and each
// such cell said, where passed over the subject would be lost in silence.
enum class TrialCell { Nothing, Score, NoScore };
TrialCell JudgeTrialCell(std::string_view cell, const CellRules& rules, bool uncalculated);

// The note that names the subjects found, and the totals and ranks passed
// over.
std::string SubjectsNote(const std::vector<std::string>& subjects, const std::vector<std::string>& passedOver);

} // namespace tallimer::cli

#pragma once
// What a message says of a workbook's cell that reads as no score, or as
// a number that is no score: a date, TRUE or FALSE, an error value, a
// formula never calculated, a percentage.

#include "workbook/workbook.h"

#include <string>
#include <string_view>

namespace tallimer::cli {

std::string NeverCalculated();

// A percentage cell, 0.85 said as the sheet shows it, "85%".
std::string PercentCell(double x);

// What a score cell that is no score held, by its note: said, the plain
// message, for a note that tells no more.
std::string NotedScoreCell(workbook::CellNote note, std::string_view score, std::string said);

} // namespace tallimer::cli

#pragma once
// What a message says of a workbook's cell that reads as no score, or as
// a number that is no score: a date, TRUE or FALSE, an error value, a
// formula never calculated, a percentage.

#include "workbook/workbook.h"

#include <string>
#include <string_view>

namespace tallimer::cli {

std::string NeverCalculated();

// A number as a percentage format with decimals places shows it: 0.855
// is "85.5%" with one, "86%" with none. Rounded as spreadsheet programs
// round, half away from zero, from the 15 significant digits they hold of
// a number: 1.005 with none is "101%", though its double is a little
// less.
std::string ShownPercent(double x, int decimals);

// A percentage cell, 0.85 said as the sheet shows it, "85%".
std::string PercentCell(double x, int decimals);

// What a score cell that is no score held, by its note: said, the plain
// message, for a note that tells no more; decimals, a percentage's.
std::string NotedScoreCell(workbook::CellNote note, std::string_view score, std::string said, int decimals = 0);

} // namespace tallimer::cli

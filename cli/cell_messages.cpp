#include "cli/cell_messages.h"

#include "base/messages.h"
#include "cli/shown_text.h"

#include <charconv>
#include <cstdio>

namespace tallimer::cli {

std::string NeverCalculated()
{
    return Tr("a formula that was never calculated: open the workbook in a spreadsheet program and save it");
}

std::string PercentCell(double x)
{
    char shown[40];
    const int length = std::snprintf(shown, sizeof shown, "%.15g%%", x * 100);
    return Tr("a percentage cell (%1), not a score", {std::string(shown, static_cast<std::size_t>(length))});
}

namespace {

std::string PercentCellText(std::string_view score)
{
    double x = 0;
    const auto [end, error] = std::from_chars(score.data(), score.data() + score.size(), x);
    if (error != std::errc() || end != score.data() + score.size())
        return Tr("a percentage cell (%1), not a score", {ShownItem(score)});
    return PercentCell(x);
}

} // namespace

std::string NotedScoreCell(workbook::CellNote note, std::string_view score, std::string said)
{
    const std::string shown = ShownItem(score);
    switch (note) {
    case workbook::CellNote::Date:
        return Tr("a date cell (%1), not a score", {shown});
    case workbook::CellNote::Boolean:
        return Tr("a TRUE/FALSE cell (%1), not a score", {shown});
    case workbook::CellNote::Error:
        return Tr("an error value (%1), not a score: mend its formula", {shown});
    case workbook::CellNote::Uncalculated:
        return NeverCalculated();
    case workbook::CellNote::Percent:
        return PercentCellText(score);
    default:
        return said;
    }
}

} // namespace tallimer::cli

/*
 * Turns the note a workbook reader left on a cell into the sentence a message shows.
 * NotedScoreCell picks the wording by the note. For a percentage it first parses the score's text
 * back to a number, and PercentCell then puts that number into its sentence as ShownPercent writes
 * it. ShownPercent works on decimal digits held as text, so binary fractions don't sway the
 * rounding.
 */
#include "cli/cell_messages.h"

#include "base/messages.h"
#include "cli/shown_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tallimer::cli {

std::string NeverCalculated()
{
    return Tr("a formula that was never calculated: open the workbook in a spreadsheet program and save it");
}

// Prints 15 significant digits, moves the point two places, then rounds and pads the digit string.
// 0.855 with one decimal gives whole 2 and kept 3, so "855" becomes "85.5%".
std::string ShownPercent(double x, int decimals)
{
    decimals = std::clamp(decimals, 0, 30);
    char text[48];
    // 1e20 and more, as no score is: as the number is.
    if (!std::isfinite(x) || std::fabs(x) >= 1e18) {
        const int length = std::snprintf(text, sizeof text, "%.15g%%", x * 100);
        return std::string(text, static_cast<std::size_t>(length));
    }
    // d.dddddddddddddde±X: the 15 digits, and where the point goes.
    std::snprintf(text, sizeof text, "%.14e", std::fabs(x));
    std::string digits;
    digits += text[0];
    digits.append(text + 2, 14);
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a plus is stepped over.
    std::from_chars(text + 17 + (text[17] == '+' ? 1 : 0), text + std::strlen(text), exponent);
    // The digits before the point, times 100.
    int whole = exponent + 3;
    // Rounded to the decimals kept: half away from zero.
    const int kept = whole + decimals;
    // The value is under a tenth of the last place shown, so it rounds to zero.
    if (kept < 0) {
        digits.clear();
    } else if (kept < static_cast<int>(digits.size())) {
        // The first dropped digit alone decides: 1.005 with no decimals keeps "100", drops a 5 and
        // becomes "101".
        const bool up = digits[static_cast<std::size_t>(kept)] >= '5';
        digits.resize(static_cast<std::size_t>(kept));
        if (up) {
            int i = kept - 1;
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i)
                digits[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                // Every kept digit was 9, or none was kept: 0.999 with no decimals goes from "99"
                // to "00" to "100", and 0.005 gives "1".
                digits.insert(digits.begin(), '1');
                ++whole;
            }
        }
    }
    // Zeros to the point's place on either side.
    if (whole < 0) {
        digits.insert(0, static_cast<std::size_t>(-whole), '0');
        whole = 0;
    }
    if (static_cast<int>(digits.size()) < whole + decimals)
        digits.append(static_cast<std::size_t>(whole + decimals) - digits.size(), '0');
    // A negative number that rounded to zero loses its minus sign.
    std::string shown = x < 0 && digits.find_first_not_of('0') != std::string::npos ? "-" : "";
    const std::string_view all(digits);
    const std::string_view integer = all.substr(0, static_cast<std::size_t>(whole));
    // An empty or all-zero integer part is written as a single "0", as in "0.1%" for 0.001.
    const std::size_t lead = integer.find_first_not_of('0');
    shown += lead == std::string_view::npos ? std::string_view("0") : integer.substr(lead);
    if (decimals > 0) {
        shown += '.';
        shown += all.substr(static_cast<std::size_t>(whole), static_cast<std::size_t>(decimals));
    }
    shown += '%';
    return shown;
}

std::string PercentCell(double x, int decimals)
{
    return Tr("a percentage cell (%1), not a score", {ShownPercent(x, decimals)});
}

namespace {

std::string PercentCellText(std::string_view score, int decimals)
{
    double x = 0;
    const auto [end, error] = std::from_chars(score.data(), score.data() + score.size(), x);
    // The whole text must be a number; otherwise it is quoted as it stands.
    if (error != std::errc() || end != score.data() + score.size())
        return Tr("a percentage cell (%1), not a score", {ShownItem(score)});
    return PercentCell(x, decimals);
}

} // namespace

std::string NotedScoreCell(workbook::CellNote note, std::string_view score, std::string said, int decimals)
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
        return PercentCellText(score, decimals);
    default:
        return said;
    }
}

} // namespace tallimer::cli

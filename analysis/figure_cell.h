#pragma once
// A figure's text as a spreadsheet cell: the number it states, so that a
// spreadsheet program can sort and sum it, and a number format that shows
// that number with the text's own digits, so that the cell reads as the
// window and the printed report do.

#include <optional>
#include <string>
#include <string_view>

namespace tallimer::analysis {

struct FigureCell {
    double value = 0;
    // "0", "0.0", "0.00", ...: as many decimals as the text has; for a text
    // in exponent form ("1.5E-7"), as many in the mantissa and the exponent
    // shown as the text shows it.
    std::string format;
};

// The cell of a figure's text: an optional '-', digits with at most one
// decimal mark ('.' or ','), and optionally 'E', an optional '-' and
// digits. Nothing for any other text (the empty text of no figure among
// them); the caller writes such a text as it stands.
std::optional<FigureCell> FigureCellOf(std::string_view text);

} // namespace tallimer::analysis

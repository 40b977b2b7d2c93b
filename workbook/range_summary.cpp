#include "workbook/range_summary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace tallimer::workbook {
namespace {

constexpr std::array<std::string_view, 16> kSummaries = {
    "AVERAGE", "AVERAGEA", "SUM",   "MAX",    "MIN",   "COUNT",   "COUNTA", "COUNTIF",
    "MEDIAN",  "STDEV",    "STDEVP", "STDEV.P", "STDEV.S", "VAR", "VARP", "SUBTOTAL",
};

constexpr std::array<std::string_view, 5> kRounding = {"ROUND", "ROUNDUP", "ROUNDDOWN", "INT", "TRUNC"};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsReferenceChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '.';
}

// A reference's row, from 1; 0 for a whole column (D, $D). "Sheet1.$D$40",
// ".D40" (.ods) and "D40" all give 40.
std::uint64_t RowOf(std::string_view reference)
{
    if (const std::size_t dot = reference.rfind('.'); dot != std::string_view::npos)
        reference.remove_prefix(dot + 1);
    std::uint64_t row = 0;
    for (const char c : reference)
        if (c >= '0' && c <= '9')
            row = std::min<std::uint64_t>(row * 10 + static_cast<std::uint64_t>(c - '0'), UINT32_MAX);
    return row;
}

// An R1C1 reference's row, as written: "[-7]" of R[-7]C, "2" of R2C3, ""
// of RC[-3] (the cell's own row).
std::string_view RowOfR1C1(std::string_view reference)
{
    const std::size_t r = reference.find_first_of("Rr");
    if (r == std::string_view::npos)
        return "?"; // a whole column
    reference.remove_prefix(r + 1);
    return reference.substr(0, reference.find_first_of("Cc"));
}

// Whether a range of the call spans rows, as a column's range does
// (D2:D40, D:D, R[-7]C:R[-1]C): a student's total sums a range of their
// own row (SUM(D2:F2), SUM(RC[-3]:RC[-1])), which is no summary.
bool SpansRows(std::string_view call, bool r1c1)
{
    const auto isReference = [&](char c) { return IsReferenceChar(c) || (r1c1 && (c == '[' || c == ']' || c == '-')); };
    for (std::size_t colon = call.find(':'); colon != std::string_view::npos; colon = call.find(':', colon + 1)) {
        std::size_t from = colon;
        while (from > 0 && isReference(call[from - 1]))
            --from;
        std::size_t to = colon + 1;
        while (to < call.size() && isReference(call[to]))
            ++to;
        const std::string_view left = call.substr(from, colon - from);
        const std::string_view right = call.substr(colon + 1, to - colon - 1);
        if (r1c1 ? RowOfR1C1(left) != RowOfR1C1(right) || RowOfR1C1(left) == "?" : RowOf(left) == 0 ||
                                                                                       RowOf(right) == 0 ||
                                                                                       RowOf(left) != RowOf(right))
            return true;
    }
    return false;
}

} // namespace

bool IsRangeSummary(std::string_view formula, bool r1c1)
{
    formula = Trimmed(formula);
    if (formula.starts_with("of:"))
        formula.remove_prefix(3);
    if (formula.starts_with("="))
        formula.remove_prefix(1);
    // A summary rounded (=ROUND(AVERAGE(D2:D40),1)) is one too, a few
    // roundings deep.
    for (int roundings = 0; roundings <= 3; ++roundings) {
        formula = Trimmed(formula);
        // A function added after Excel 2007 is stored with a prefix.
        if (formula.starts_with("_xlfn."))
            formula.remove_prefix(6);
        const std::size_t open = formula.find('(');
        if (open == std::string_view::npos || open == 0 || formula.back() != ')')
            return false;
        std::string name(Trimmed(formula.substr(0, open)));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        // The call is the whole formula: its parenthesis closes at the end.
        int depth = 0;
        std::size_t firstComma = std::string_view::npos;
        const std::string_view call = formula.substr(open);
        for (std::size_t i = 0; i < call.size(); ++i) {
            depth += call[i] == '(' ? 1 : call[i] == ')' ? -1 : 0;
            if (depth == 0 && i + 1 < call.size())
                return false;
            if (depth == 1 && (call[i] == ',' || call[i] == ';') && firstComma == std::string_view::npos)
                firstComma = i;
        }
        if (std::find(kRounding.begin(), kRounding.end(), name) != kRounding.end()) {
            formula = call.substr(1, std::min(firstComma, call.size() - 1) - 1);
            continue;
        }
        return std::find(kSummaries.begin(), kSummaries.end(), name) != kSummaries.end() && SpansRows(call, r1c1);
    }
    return false;
}

namespace {

std::uint16_t Word(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The token classes' three codes of one token (reference, value, array).
bool Is(unsigned char token, unsigned char base)
{
    return token == base || token == base + 0x20 || token == base + 0x40;
}

// Excel's function numbers: COUNT, SUM, AVERAGE, MIN, MAX, STDEV, VAR,
// COUNTA, STDEVP, VARP, MEDIAN, AVERAGEA.
constexpr std::array<std::uint16_t, 12> kBiffSummaries = {0, 4, 5, 6, 7, 12, 46, 169, 193, 194, 227, 361};
// INT, ROUND, TRUNC, ROUNDUP, ROUNDDOWN.
constexpr std::array<std::uint16_t, 5> kBiffRounding = {25, 27, 197, 212, 213};

// The row (from 0) of a range's end (0 first, 1 last) whose rows stand at
// rows. BIFF8 keeps a row's relative flag in its column's bit 14, after
// both rows; BIFF5 in its row's bit 15, beside the column's in bit 14. In
// a shared formula a relative row is an offset from the cell's own row,
// 16 bits (BIFF8) or 14 (BIFF5) with its sign; elsewhere it is the row.
std::uint32_t RowAt(std::string_view tokens, std::size_t rows, std::size_t end, bool biff8,
                    std::optional<std::uint32_t> sharedRow)
{
    const std::uint16_t word = Word(tokens, rows + 2 * end);
    if (biff8) {
        const bool relative = (Word(tokens, rows + 4 + 2 * end) & 0x4000) != 0;
        return sharedRow && relative ? (*sharedRow + word) & 0xFFFF : word;
    }
    const std::uint32_t row = word & 0x3FFF;
    return sharedRow && (word & 0x8000) != 0 ? (*sharedRow + row) & 0x3FFF : row;
}

} // namespace

bool IsBiffRangeSummary(std::string_view tokens, bool biff8, std::optional<std::uint32_t> sharedRow)
{
    constexpr unsigned char kArea = 0x25, kAreaN = 0x2D, kArea3d = 0x3B, kFuncVar = 0x22, kFunc = 0x21, kAttr = 0x19, kInt = 0x1E,
                            kNum = 0x1F;
    std::size_t at = 0;
    const auto has = [&](std::size_t bytes) { return at + bytes <= tokens.size(); };
    // The ranges summed, one or more (AVERAGE(E3:E4,E8:E9)), one of them
    // down a column: ranges along a row are a student's total.
    std::size_t ranges = 0;
    bool down = false;
    for (; has(1) && ranges < 30; ++ranges) {
        const auto token = static_cast<unsigned char>(tokens[at]);
        std::size_t rows = 0; // where the range's first and last rows stand
        const bool area = Is(token, kArea) || (sharedRow && Is(token, kAreaN));
        if (area)
            rows = at + 1;
        else if (Is(token, kArea3d) && biff8)
            rows = at + 3;
        else
            break;
        const std::size_t size = area ? (biff8 ? 9 : 7) : 11;
        if (!has(size))
            return false;
        down = down || RowAt(tokens, rows, 0, biff8, sharedRow) != RowAt(tokens, rows, 1, biff8, sharedRow);
        at += size;
    }
    if (ranges == 0 || !down)
        return false;
    if (!has(1))
        return false;
    const auto next = static_cast<unsigned char>(tokens[at]);
    if (Is(next, kFuncVar) && has(4)) {
        const std::uint16_t function = Word(tokens, at + 2) & 0x7FFF;
        if (static_cast<unsigned char>(tokens[at + 1]) != ranges ||
            std::find(kBiffSummaries.begin(), kBiffSummaries.end(), function) == kBiffSummaries.end())
            return false;
        at += 4;
    } else if (next == kAttr && ranges == 1 && has(4) && (static_cast<unsigned char>(tokens[at + 1]) & 0x10) != 0) {
        at += 4; // SUM of one range, as Excel writes it
    } else {
        return false;
    }
    if (at == tokens.size())
        return true;
    // Rounded: a number of digits, or none, then the rounding function.
    if (has(3) && tokens[at] == static_cast<char>(kInt))
        at += 3;
    else if (has(9) && tokens[at] == static_cast<char>(kNum))
        at += 9;
    if (!has(3))
        return false;
    const auto rounding = static_cast<unsigned char>(tokens[at]);
    const bool variable = Is(rounding, kFuncVar);
    if (!variable && !Is(rounding, kFunc))
        return false;
    if (variable && !has(4))
        return false;
    const std::uint16_t function = Word(tokens, at + (variable ? 2 : 1)) & 0x7FFF;
    at += variable ? 4 : 3;
    return at == tokens.size() &&
           std::find(kBiffRounding.begin(), kBiffRounding.end(), function) != kBiffRounding.end();
}

} // namespace tallimer::workbook

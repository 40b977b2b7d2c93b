/*
 * Reads A1-form text into positions and blocks, and writes positions back as text. Letters and
 * digits each gather into one number through Grow, which holds at kSaturated, so overlong text
 * gives a huge value for callers to compare with their limits. A block is two parsed corners put
 * in order.
 */
#include "workbook/cell_reference.h"

#include <algorithm>

namespace tallimer::workbook {
namespace {

// Past every limit, and far from overflowing when multiplied by 26.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

std::uint64_t Grow(std::uint64_t value, unsigned base, unsigned digit)
{
    return std::min(kSaturated, value * base + digit);
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<CellPosition> ParseCellReference(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    std::uint64_t column = 0;
    const std::size_t lettersStart = i;
    // Letters count from A = 1, and clearing bit 0x20 makes them upper case: "ab" gives 1 * 26 + 2
    // = 28, column 27 once 1 is taken off below.
    for (; i < text.size() && (IsUpper(text[i]) || IsLower(text[i])); ++i)
        column = Grow(column, 26, static_cast<unsigned>((text[i] & ~0x20) - 'A' + 1));
    if (i == lettersStart)
        return std::nullopt;
    if (i < text.size() && text[i] == '$')
        ++i;
    std::uint64_t row = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        row = Grow(row, 10, static_cast<unsigned>(text[i] - '0'));
    if (i != text.size())
        return std::nullopt;
    return CellPosition{row, column - 1};
}

std::optional<CellRange> ParseRangeReference(std::string_view text)
{
    const std::size_t colon = text.find(':');
    const auto first = ParseCellReference(text.substr(0, colon));
    // Without a colon the first substr took the whole text. "A1:" fails here, as its second half
    // has no letters.
    const auto last = colon == std::string_view::npos ? first : ParseCellReference(text.substr(colon + 1));
    if (!first || !last || first->row == 0 || last->row == 0)
        return std::nullopt;
    return CellRange{{std::min(first->row, last->row), std::min(first->column, last->column)},
                     {std::max(first->row, last->row), std::max(first->column, last->column)}};
}

std::string ColumnName(std::uint64_t column)
{
    std::string name;
    // There is no zero digit, hence n - 1 at each step: column 27 starts as 28, gives B, then 1
    // gives A, so "AB".
    for (std::uint64_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::string CellName(const CellPosition& position)
{
    std::string name = ColumnName(position.column);
    name += std::to_string(position.row);
    return name;
}

} // namespace tallimer::workbook

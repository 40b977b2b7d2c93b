#include "analysis/figure_cell.h"

#include <charconv>
#include <cstddef>

namespace tallimer::analysis {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from at on; returns how many.
std::size_t SkipDigits(std::string_view text, std::size_t& at)
{
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at - start;
}

struct Shape {
    std::size_t decimals = 0;
    bool exponent = false;
};

// The text's shape as the figures' formatting writes it, or nothing for a
// text of another shape, which no number format could show as it stands.
std::optional<Shape> ShapeOf(std::string_view text)
{
    std::size_t at = text.starts_with('-') ? 1 : 0;
    Shape shape;
    if (SkipDigits(text, at) == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        shape.decimals = SkipDigits(text, at);
        if (shape.decimals == 0)
            return std::nullopt;
    }
    if (at < text.size() && text[at] == 'E') {
        ++at;
        if (at < text.size() && text[at] == '-')
            ++at;
        if (SkipDigits(text, at) == 0)
            return std::nullopt;
        shape.exponent = true;
    }
    if (at != text.size())
        return std::nullopt;
    return shape;
}

std::string FormatOf(const Shape& shape)
{
    std::string format = "0";
    if (shape.decimals > 0) {
        format += '.';
        format.append(shape.decimals, '0');
    }
    // "E-" shows a sign only for a negative exponent, as the texts do.
    if (shape.exponent)
        format += "E-0";
    return format;
}

} // namespace

std::optional<FigureCell> FigureCellOf(std::string_view text)
{
    const std::optional<Shape> shape = ShapeOf(text);
    if (!shape)
        return std::nullopt;
    // The nearest double to the exact decimal, read in the C locale's
    // terms whatever the text's decimal mark is.
    std::string plain(text);
    for (char& c : plain)
        if (c == ',')
            c = '.';
    FigureCell cell;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), cell.value);
    if (error != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    cell.format = FormatOf(*shape);
    return cell;
}

} // namespace tallimer::analysis

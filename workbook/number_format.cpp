#include "workbook/number_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tallimer::workbook {
namespace {

// [h], [mm], [ss]: hours, minutes or seconds elapsed, where other brackets
// hold a colour, a condition or a locale.
bool IsElapsedTime(std::string_view inside)
{
    if (inside.empty())
        return false;
    for (const char c : inside)
        if (c != inside[0] || (c != 'h' && c != 'H' && c != 'm' && c != 'M' && c != 's' && c != 'S'))
            return false;
    return true;
}

// Whether a format code shows one of the symbols symbol(c) tells, or holds
// a bracket whose text bracket(inside) tells: quoted text and the character
// after \, _ or * (shown as it is, padded with, repeated) are no symbols,
// nor the text of a bracket (a colour, a condition, a locale). A quote or a
// bracket left open ends the code with neither.
template <class Symbol, class Bracket>
bool AnySymbol(std::string_view code, Symbol&& symbol, Bracket&& bracket)
{
    for (std::size_t i = 0; i < code.size(); ++i) {
        switch (code[i]) {
        case '"':
            i = code.find('"', i + 1);
            if (i == std::string_view::npos)
                return false;
            break;
        case '[': {
            const std::size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos)
                return false;
            if (bracket(code.substr(i + 1, end - i - 1)))
                return true;
            i = end;
            break;
        }
        case '\\':
        case '_':
        case '*':
            ++i;
            break;
        default:
            if (symbol(code[i]))
                return true;
            break;
        }
    }
    return false;
}

} // namespace

bool IsBuiltInDateFormat(std::uint32_t id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool IsDateFormatCode(std::string_view code)
{
    return AnySymbol(
        code, [](char c) { return std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos; },
        IsElapsedTime);
}

bool IsBuiltInPercentFormat(std::uint32_t id) { return id == 9 || id == 10; }

bool IsPercentFormatCode(std::string_view code)
{
    return AnySymbol(code, [](char c) { return c == '%'; }, [](std::string_view) { return false; });
}

int PercentDecimals(std::string_view code)
{
    bool point = false;
    int decimals = 0;
    // A ';' ends the first section.
    AnySymbol(
        code,
        [&](char c) {
            if (c == '.')
                point = true;
            else if (point && (c == '0' || c == '#' || c == '?'))
                ++decimals;
            return c == ';';
        },
        [](std::string_view) { return false; });
    return std::min(decimals, kMaxPercentDecimals);
}

int BuiltInPercentDecimals(std::uint32_t id) { return id == 10 ? 2 : 0; }

int ShownPercentDecimals(std::string_view shown)
{
    const std::size_t sign = shown.rfind('%');
    if (sign == std::string_view::npos)
        return 0;
    std::size_t end = sign;
    while (end > 0 && shown[end - 1] == ' ')
        --end;
    std::size_t digits = end;
    while (digits > 0 && shown[digits - 1] >= '0' && shown[digits - 1] <= '9')
        --digits;
    if (digits == 0 || (shown[digits - 1] != '.' && shown[digits - 1] != ','))
        return 0;
    return static_cast<int>(std::min<std::size_t>(end - digits, kMaxPercentDecimals));
}

std::string ShownNumber(std::string_view stored)
{
    int digits = 0;
    bool leading = true;
    for (const char c : stored) {
        if (c == 'e' || c == 'E')
            break;
        if (c < '0' || c > '9')
            continue;
        leading = leading && c == '0';
        digits += leading ? 0 : 1;
    }
    if (digits <= 15)
        return std::string(stored);
    double value = 0;
    const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
    if (error != std::errc() || end != stored.data() + stored.size())
        return std::string(stored);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%.15g", value);
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace tallimer::workbook

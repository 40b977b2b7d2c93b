/*
 * Scans a score's leading digits by hand and, when the decimal mark and a digit follow, takes the
 * value from the tenths table, which the full parse fills on a first miss. The returned pointer
 * shows the caller how much was read.
 */
#include "sheet/score_scan.h"

#include "sheet/statistics.h"

namespace tallimer {
namespace detail {

alignas(std::atomic_ref<std::uint64_t>::required_alignment) std::uint64_t tenthsTable[kTenthsLimit] = {};

double FillTenths(std::uint32_t tenths, std::string_view text, char decimalMark)
{
    const double x = Stored(ParseScore(text, decimalMark).value);
    SetTableEntry(tenths, std::bit_cast<std::uint64_t>(x) ^ kFilled);
    return x;
}

} // namespace detail

const char* ReadShortScore(const char* p, const char* end, char decimalMark, double& x)
{
    const char* q = p;
    std::uint32_t digits = 0;
    while (q < end && q - p < 5 && detail::IsDigit(*q))
        digits = digits * 10 + static_cast<std::uint32_t>(*q++ - '0');
    if (q == p || (q < end && detail::IsDigit(*q)))
        return nullptr; // no digit, or six and more
    if (q + 1 < end && *q == decimalMark && detail::IsDigit(q[1])) {
        // At most five digits come before this one, so 99999.9 gives 999999, the last place below
        // kTenthsLimit.
        const std::uint32_t tenths = digits * 10 + static_cast<std::uint32_t>(q[1] - '0');
        q += 2;
        x = detail::OneDecimal(tenths, std::string_view(p, static_cast<std::size_t>(q - p)), decimalMark);
        return q;
    }
    x = static_cast<double>(digits); // exact
    return q;
}

} // namespace tallimer

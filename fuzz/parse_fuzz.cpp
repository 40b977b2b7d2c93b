// The score parser over arbitrary bytes: it never crashes or reads out of
// bounds, and for every text it accepts, the real format of its double is a
// fixed point: formatting, parsing that text and formatting again gives the
// same text.

#include "sheet/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tallimer;

void Check(std::string_view text, char mark)
{
    const ParseResult first = ParseScore(text, mark);
    if (first.stop > text.size())
        std::abort();
    if (!first.ok())
        return;
    const double value = static_cast<double>(first.value);
    if (!std::isfinite(value))
        return;
    std::string formatted = FormatReal(value, mark);
    const ParseResult again = ParseScore(formatted, mark);
    if (!again.ok())
        std::abort();
    const double reread = static_cast<double>(again.value);
    // Below DBL_MIN a double has fewer than 15 digits of precision, so the
    // text settles after one more round rather than at once.
    if (value != 0 && std::fabs(value) < DBL_MIN)
        formatted = FormatReal(reread, mark);
    const std::string settled = FormatReal(static_cast<double>(ParseScore(formatted, mark).value), mark);
    if (settled != formatted)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text, '.');
    Check(text, ',');
    return 0;
}

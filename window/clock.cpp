/*
 * Joins three clock readings into one line of text, zero-padding the numbers by hand.
 */
#include "window/clock.h"

#include <array>

namespace tallimer {
namespace {

// Keeps only the last two digits, so 7 gives "07" and 123 gives "23".
std::string TwoDigits(int value)
{
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

} // namespace

std::string FormatClockText(const LocalTime& dateReading, const LocalTime& weekdayReading,
                            const LocalTime& timeReading, const std::string& timeSeparator)
{
    static const std::array<const char*, 7> kWeekdayNames = {"日", "一", "二", "三", "四", "五", "六"};
    std::string year = std::to_string(dateReading.year);
    if (year.size() < 4)
        year.insert(0, 4 - year.size(), '0');
    // Weekday() has to return 1 for 日 through 7 for 六, as the result less one indexes the names.
    return year + "-" + TwoDigits(dateReading.month) + "-" + TwoDigits(dateReading.day) +
           "  星期" + kWeekdayNames[static_cast<std::size_t>(Weekday(weekdayReading) - 1)] + "  " +
           TwoDigits(timeReading.hour) + timeSeparator + TwoDigits(timeReading.minute);
}

} // namespace tallimer

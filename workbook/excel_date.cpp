/*
 * Turns a serial number into whole seconds, then splits these into a day and a time of day.
 * Rounding once, before the split, lets a time just short of midnight carry into the next day
 * instead of giving 24:00:00.
 */
#include "workbook/excel_date.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tallimer::workbook {
namespace {

using namespace std::chrono;

constexpr std::int64_t kSecondsPerDay = 86400;
// 9999-12-31 in the 1900 system; the 1904 system ends 1462 days earlier.
constexpr std::int64_t kLastDay1900 = 2958465;
constexpr std::int64_t kDays1900To1904 = 1462;

void AppendTwoDigits(std::string& text, unsigned value)
{
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

std::string DateText(int year, unsigned month, unsigned day)
{
    // The year needs no padding, as the days that get here start at 1900.
    std::string text = std::to_string(year);
    text += '-';
    AppendTwoDigits(text, month);
    text += '-';
    AppendTwoDigits(text, day);
    return text;
}

void AppendTime(std::string& text, std::int64_t seconds)
{
    AppendTwoDigits(text, static_cast<unsigned>(seconds / 3600));
    text += ':';
    AppendTwoDigits(text, static_cast<unsigned>(seconds / 60 % 60));
    text += ':';
    AppendTwoDigits(text, static_cast<unsigned>(seconds % 60));
}

std::string DayText(std::int64_t day, bool date1904)
{
    if (!date1904 && day == 60)
        return "1900-02-29";
    // Day 1 of the 1900 system is 1900-01-01, so day 0 is 1899-12-31; past
    // the day that never was, the count is one ahead.
    const sys_days start = date1904 ? sys_days(1904y / 1 / 1) : day < 60 ? sys_days(1899y / 12 / 31)
                                                                           : sys_days(1899y / 12 / 30);
    // In the 1900 system day 59 counts from 12-31 and gives 1900-02-28, while day 61 counts from
    // 12-30 and gives 1900-03-01.
    const year_month_day date(start + days(day));
    return DateText(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                    static_cast<unsigned>(date.day()));
}

} // namespace

std::optional<std::string> ExcelDateText(double serial, bool date1904)
{
    const std::int64_t lastDay = date1904 ? kLastDay1900 - kDays1900To1904 : kLastDay1900;
    // Written as a negation so that NaN is refused too; the upper bound keeps the product within
    // llround's range.
    if (!(serial >= 0) || serial >= static_cast<double>(lastDay + 1))
        return std::nullopt;
    const auto total = static_cast<std::int64_t>(std::llround(serial * kSecondsPerDay));
    const std::int64_t day = total / kSecondsPerDay;
    const std::int64_t seconds = total % kSecondsPerDay;
    // Rounding can carry past the end: 2958465.999999 passes the first test but rounds up to day
    // 2958466.
    if (day > lastDay)
        return std::nullopt;
    if (day == 0) {
        std::string text;
        AppendTime(text, seconds);
        return text;
    }
    std::string text = DayText(day, date1904);
    if (seconds != 0) {
        text += 'T';
        AppendTime(text, seconds);
    }
    return text;
}

} // namespace tallimer::workbook

/*
 * Turns a wall-clock reading into the text of a time stamp, following the conventions passed in as
 * RegionalSettings. The clock is read in one function and formatted in another, so the text
 * depends on the arguments alone. The date part interprets the short-date pattern; the time part
 * has a fixed layout steered by the settings' flags.
 */
#include "record/timestamp.h"

#include <cctype>
#include <ctime>

namespace tallimer {
namespace {

// Pads with zeros on the left up to width; a longer number is kept whole, so 7 at width 2 gives
// "07" and 123 stays "123".
std::string Digits(int value, int width)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

std::string FormatDate(const LocalTime& time, const RegionalSettings& settings)
{
    const std::string& pattern = settings.shortDate;
    std::string text;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        // The cast matters because tolower is undefined for negative char values, which UTF-8
        // bytes in a pattern can be.
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t run = 1;
        while (i + run < pattern.size() &&
               std::tolower(static_cast<unsigned char>(pattern[i + run])) == letter)
            ++run;
        if (c == '"' || c == '\'') {
            const std::size_t end = pattern.find(c, i + 1);
            // An unclosed quote runs to the end of the pattern.
            const std::size_t stop = end == std::string::npos ? pattern.size() : end;
            text.append(pattern, i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (letter == 'y')
            text += run <= 2 ? Digits(time.year % 100, 2) : Digits(time.year, 4);
        else if (letter == 'm')
            text += Digits(time.month, run >= 2 ? 2 : 1);
        else if (letter == 'd')
            text += Digits(time.day, run >= 2 ? 2 : 1);
        else if (c == '/')
            for (std::size_t k = 0; k < run; ++k)
                text += settings.dateSeparator;
        else
            text.append(run, c);
        i += run;
    }
    return text;
}

} // namespace

LocalTime NowLocal()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    localtime_r(&now.tv_sec, &parts);
    LocalTime time;
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.day = parts.tm_mday;
    time.hour = parts.tm_hour;
    time.minute = parts.tm_min;
    time.second = parts.tm_sec;
    // Comes from the same reading as the seconds, so the two cannot straddle a tick; division
    // truncates, keeping it within 0..999.
    time.millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return time;
}

int Weekday(const LocalTime& time)
{
    // Zeller-style count from a fixed Sunday, on the proleptic Gregorian calendar.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int year = time.year;
    // January and February count with the previous year, so a leap day affects only later dates. 1
    // January 2000 sums to 2484, remainder 6, giving 7, Saturday. The month must be 1..12, as it
    // indexes the table.
    if (time.month < 3)
        --year;
    const int sunday0 = (year + year / 4 - year / 100 + year / 400 + offsets[time.month - 1] + time.day) % 7;
    return sunday0 + 1;
}

std::string FormatTimeStamp(const LocalTime& time, const RegionalSettings& settings)
{
    std::string text = FormatDate(time, settings);
    if (time.hour == 0 && time.minute == 0 && time.second == 0 && time.millisecond == 0)
        return text;
    int hour = time.hour;
    if (settings.twelveHour) {
        // Hours 0 and 12 both show as 12, and 13 as 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    // Tests the original hour, since the reduced one no longer tells morning from afternoon.
    const std::string& ampm = time.hour < 12 ? settings.amText : settings.pmText;
    text += ' ';
    if (settings.twelveHour && settings.amPmBeforeTime)
        text += ampm + ' ';
    text += Digits(hour, settings.hourLeadingZero ? 2 : 1);
    text += settings.timeSeparator + Digits(time.minute, 2);
    text += settings.timeSeparator + Digits(time.second, 2);
    if (settings.twelveHour && !settings.amPmBeforeTime)
        text += ' ' + ampm;
    return text;
}

} // namespace tallimer

#pragma once
// Local date and time, and the time stamp text of a saved block.

#include "record/regional.h"

#include <functional>
#include <string>

namespace tallimer {

struct LocalTime {
    int year = 2000;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The wall clock; tests hand the commands a fixed one instead.
using Clock = std::function<LocalTime()>;
LocalTime NowLocal();

// 1 for Sunday up to 7 for Saturday, from the date alone.
int Weekday(const LocalTime& time);

// The short date, a blank and the long time (hour, minutes, seconds with
// the time separator, the AM/PM text where the settings place it); at
// exactly midnight the blank and the time are left out.
std::string FormatTimeStamp(const LocalTime& time, const RegionalSettings& settings);

} // namespace tallimer

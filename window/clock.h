#pragma once
// The status-bar clock text: "yyyy-mm-dd  星期X  hh:mm".

#include "record/timestamp.h"

#include <string>

namespace tallimer {

// The date, the weekday and the time come from three readings of the
// clock, as the window takes them; the time separator is the regional one.
std::string FormatClockText(const LocalTime& dateReading, const LocalTime& weekdayReading,
                            const LocalTime& timeReading, const std::string& timeSeparator);

} // namespace tallimer

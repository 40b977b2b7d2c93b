#pragma once
// The conventions of every locale Qt knows, read from Qt's locale data at
// build time by the same code the locale module runs, so that the usual
// runs (a Chinese, English or German desktop) need not load Qt at all.

#include "record/regional.h"

#include <string_view>

namespace tallimer {

// One locale's conventions, by the name Qt gives it (language_TERRITORY,
// or language_Script_TERRITORY).
struct LocaleEntry {
    std::string_view name;
    char decimalMark;
    std::string_view shortDate;
    std::string_view dateSeparator;
    std::string_view timeSeparator;
    bool hourLeadingZero;
    bool twelveHour;
    bool amPmBeforeTime;
    std::string_view amText;
    std::string_view pmText;
};

// The table, sorted by name; made at build time.
extern const LocaleEntry kLocaleEntries[];
extern const std::size_t kLocaleEntryCount;

// The entry of a locale name as the environment gives it
// (language_TERRITORY.codeset): its codeset does not count. Nothing for a
// name with a modifier (@...), or one the table does not hold: the module
// reads those.
const LocaleEntry* FindLocaleEntry(std::string_view name);

// The conventions of an entry, the numeric or the time ones, put into
// settings.
void TakeNumericConventions(const LocaleEntry& entry, RegionalSettings& settings);
void TakeTimeConventions(const LocaleEntry& entry, RegionalSettings& settings);

} // namespace tallimer

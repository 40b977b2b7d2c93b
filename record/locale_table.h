#pragma once
// The conventions of every locale Qt knows, read from Qt's locale data at
// build time by the same code the locale module runs, so that the usual
// runs (a Chinese, English or German desktop) need not load Qt at all.

#include "record/regional.h"

#include <cstddef>
#include <string_view>

namespace tallimer {

// A text held in place, up to Size - 1 bytes: the table holds no pointer,
// so it is constant data of the program file that a run neither relocates
// nor builds, and reads only the pages its search touches.
template <std::size_t Size>
struct TableText {
    char bytes[Size];

    static constexpr std::size_t kMost = Size - 1;
    constexpr std::string_view view() const
    {
        std::size_t length = 0;
        while (length < kMost && bytes[length] != '\0')
            ++length;
        return {bytes, length};
    }
};

// One locale's conventions, by the name Qt gives it (language_TERRITORY,
// or language_Script_TERRITORY).
struct LocaleEntry {
    TableText<16> name;
    char decimalMark;
    TableText<16> shortDate;
    TableText<8> dateSeparator;
    TableText<8> timeSeparator;
    bool hourLeadingZero;
    bool twelveHour;
    bool amPmBeforeTime;
    TableText<64> amText;
    TableText<64> pmText;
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

/*
 * Finds a locale's entry by binary search in the constant table and puts its numeric or its time
 * conventions into settings, each on its own, so the two may come from different entries.
 */
#include "record/locale_table.h"

#include <algorithm>

namespace tallimer {

const LocaleEntry* FindLocaleEntry(std::string_view name)
{
    if (name.find('@') != std::string_view::npos)
        return nullptr;
    // "de_DE.UTF-8" becomes "de_DE"; without a dot, find gives npos and the whole name stays.
    name = name.substr(0, name.find('.'));
    const LocaleEntry* end = kLocaleEntries + kLocaleEntryCount;
    const LocaleEntry* found = std::lower_bound(kLocaleEntries, end, name,
                                                [](const LocaleEntry& entry, std::string_view key) { return entry.name.view() < key; });
    // The search stops at the first name not less than the key, which may be another locale's.
    return found != end && found->name.view() == name ? found : nullptr;
}

void TakeNumericConventions(const LocaleEntry& entry, RegionalSettings& settings)
{
    settings.decimalMark = entry.decimalMark;
}

// Leaves decimalMark alone, so its order with TakeNumericConventions does not matter.
void TakeTimeConventions(const LocaleEntry& entry, RegionalSettings& settings)
{
    settings.shortDate = entry.shortDate.view();
    settings.dateSeparator = entry.dateSeparator.view();
    settings.timeSeparator = entry.timeSeparator.view();
    settings.hourLeadingZero = entry.hourLeadingZero;
    settings.twelveHour = entry.twelveHour;
    settings.amPmBeforeTime = entry.amPmBeforeTime;
    settings.amText = entry.amText.view();
    settings.pmText = entry.pmText.view();
}

} // namespace tallimer

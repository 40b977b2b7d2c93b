#pragma once
// Excel's dates: a number of days since the start of its date system, the
// time of day as the fraction.

#include <optional>
#include <string>

namespace tallimer::workbook {

// The ISO 8601 text of a date-formatted number: "2024-01-15", with
// "T08:30:00" when it has a time of day (to the nearest second), or only
// "08:30:00" for a time without a day (less than 1). date1904 is the
// system of Excel for the Mac before 2011 (day 0 is 1904-01-01); else day
// 1 is 1900-01-01 and, as in Excel, day 60 is 1900-02-29, a day that never
// was. nullopt for a number no date of years 1900 to 9999 has, which Excel
// shows as #####: the number then stands as it is.
std::optional<std::string> ExcelDateText(double serial, bool date1904);

} // namespace tallimer::workbook

#pragma once
// The regional settings the program depends on: the decimal mark for
// number texts and the date and time conventions of the record's time
// stamp. Commands take them as a value, so tests set any convention without
// touching the machine's locale; ReadRegionalSettings is the one place that
// looks at the environment.

#include <string>

namespace tallimer {

struct RegionalSettings {
    char decimalMark = '.';
    // Short-date pattern: d, dd, m, mm, yy, yyyy (letters in any case);
    // "/" stands for the date separator; text in quotes and any other
    // character is copied as it stands.
    std::string shortDate = "m/d/yy";
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    bool hourLeadingZero = false;
    bool twelveHour = true;
    std::string amText = "am";
    std::string pmText = "pm";
    bool amPmBeforeTime = false;

    bool operator==(const RegionalSettings&) const = default;
};

// What the program uses when the system gives no regional information
// (the C or POSIX locale): ".", "m/d/yy", "/" and ":", 12-hour, "am"/"pm"
// after the time.
inline RegionalSettings DefaultRegionalSettings() { return {}; }

// The Chinese (PRC) conventions of the desktop the program was made for:
// year-month-day without leading zeros joined by hyphens, 24-hour time
// without a leading zero.
RegionalSettings ChinesePrcSettings();

// Reads the settings from the locale environment: LC_ALL, then LC_NUMERIC
// (for the decimal mark) or LC_TIME (for dates and times), then LANG.
// Call it again when the system announces a change. Qt's locale data is
// loaded the first time a name other than a C locale is read; throws
// EOutOfResources when it cannot be.
RegionalSettings ReadRegionalSettings();

// The decimal mark as ReadRegionalSettings reads it, and the defaults for
// dates and times: for a run that makes no time stamp.
RegionalSettings ReadNumberSettings();

// The settings of a named locale such as "de_DE.UTF-8"; "", "C", "C.*" and
// "POSIX" give the defaults. Exposed for tests.
RegionalSettings RegionalSettingsForLocales(const std::string& numericLocale,
                                            const std::string& timeLocale);

} // namespace tallimer

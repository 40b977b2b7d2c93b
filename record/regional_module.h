#pragma once
// What the Qt locale module and the code that loads it share: the module's
// file and its one entry point.

#include "record/regional.h"

#include <string>

namespace tallimer {

// "", "C", "POSIX" and "C.*" give no regional information.
inline bool IsCLocaleName(const std::string& name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// Where the module lies, from the folder of the program that loads it; the
// build places it the same way as the package does.
constexpr const char* kLocaleModuleFromProgram = TALLIMER_LOCALE_MODULE;
constexpr const char* kLocaleModuleEntry = "tallimer_regional_settings_from_qt";

// Fills settings with the conventions of the two locales, the defaults
// where a name is a C locale or one Qt does not know. False when memory ran
// out: nothing is thrown across the entry, as the module and the program
// may each hold their own copy of the C++ library.
using LocaleModuleEntry = bool (*)(const std::string& numericLocale, const std::string& timeLocale,
                                   RegionalSettings& settings) noexcept;

} // namespace tallimer

extern "C" bool tallimer_regional_settings_from_qt(const std::string& numericLocale, const std::string& timeLocale,
                                                  tallimer::RegionalSettings& settings) noexcept;

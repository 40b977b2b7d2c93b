#pragma once
// What the Qt locale module and the code that loads it share: the module's
// file and its entry (base/module.h). The request is the flat record of
// the two locales' names, numbers' then times'; the answer the record of
// their RegionalSettings.

#include "base/module.h"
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

// The conventions of the two locales from Qt's data, the defaults where a
// name is a C locale or one Qt does not know: the module's work, which the
// build's locale table is also made with.
RegionalSettings RegionalSettingsFromQt(const std::string& numericLocale, const std::string& timeLocale);

// RegionalSettingsFromQt through the module, loaded at the first call.
// Throws std::bad_alloc when the module ran out of memory, and
// EOutOfResources when it cannot be loaded or fails otherwise.
RegionalSettings RegionalSettingsFromModule(const std::string& numericLocale, const std::string& timeLocale);

} // namespace tallimer

extern "C" {
[[gnu::visibility("default")]] void tallimer_regional_settings_from_qt(const char* request, std::size_t size,
                                                                       void* context, TallimerReply* reply) noexcept;
[[gnu::visibility("default")]] void tallimer_regional_settings_from_qt_release(TallimerReply* reply) noexcept;
}

#include "record/regional.h"

#include "base/errors.h"
#include "base/flat_record.h"
#include "base/module.h"
#include "record/locale_table.h"
#include "record/regional_module.h"

#include <cstdlib>
#include <new>

namespace tallimer {
namespace {

std::string LocaleFromEnvironment(const char* category)
{
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

// Qt Core and what it loads (ICU, glib, pcre2, zstd, OpenMP, ...) cost a
// run of the report tool more than its own work does on a class's scores,
// so they come in only when a locale needs them; once in, they stay.
const Module& LocaleModule()
{
    static const Module module =
        LoadModule(kLocaleModuleFromProgram, kLocaleModuleEntry, "the regional settings cannot be read");
    return module;
}

} // namespace

RegionalSettings RegionalSettingsFromModule(const std::string& numericLocale, const std::string& timeLocale)
{
    const ModuleReply reply(LocaleModule(), flat::Record(numericLocale, timeLocale));
    if (reply.status() == kModuleOutOfMemory)
        throw std::bad_alloc();
    if (!reply.done())
        throw EOutOfResources(reply.message());
    RegionalSettings settings;
    flat::Unrecord(reply.data(), settings);
    return settings;
}

RegionalSettings ChinesePrcSettings()
{
    return {.decimalMark = '.',
            .shortDate = "yyyy/m/d",
            .dateSeparator = "-",
            .timeSeparator = ":",
            .hourLeadingZero = false,
            .twelveHour = false,
            .amText = "上午",
            .pmText = "下午"};
}

RegionalSettings RegionalSettingsForLocales(const std::string& numericLocale,
                                            const std::string& timeLocale)
{
    RegionalSettings settings;
    if (IsCLocaleName(numericLocale) && IsCLocaleName(timeLocale))
        return settings;
    // The table answers for every locale Qt knows by its plain name; the
    // module, which loads Qt, for any other name.
    const LocaleEntry* numeric = IsCLocaleName(numericLocale) ? nullptr : FindLocaleEntry(numericLocale);
    const LocaleEntry* time = IsCLocaleName(timeLocale) ? nullptr : FindLocaleEntry(timeLocale);
    if ((numeric || IsCLocaleName(numericLocale)) && (time || IsCLocaleName(timeLocale))) {
        if (numeric)
            TakeNumericConventions(*numeric, settings);
        if (time)
            TakeTimeConventions(*time, settings);
        return settings;
    }
    return RegionalSettingsFromModule(numericLocale, timeLocale);
}

RegionalSettings ReadRegionalSettings()
{
    return RegionalSettingsForLocales(LocaleFromEnvironment("LC_NUMERIC"),
                                      LocaleFromEnvironment("LC_TIME"));
}

RegionalSettings ReadNumberSettings()
{
    return RegionalSettingsForLocales(LocaleFromEnvironment("LC_NUMERIC"), "C");
}

} // namespace tallimer

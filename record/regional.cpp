#include "record/regional.h"

#include "base/errors.h"
#include "record/regional_module.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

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

// The module next to the running program. Not dlopen's $ORIGIN: that is
// the folder of whatever calls dlopen, which is the sanitizers' runtime
// when they stand in for it.
std::string LocaleModulePath()
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof program)
        return std::string("$ORIGIN/") + kLocaleModuleFromProgram;
    std::string path(program, static_cast<std::size_t>(length));
    path.erase(path.rfind('/') + 1);
    return path + kLocaleModuleFromProgram;
}

// Qt Core and what it loads (ICU, glib, pcre2, zstd, OpenMP, ...) cost a
// run of the report tool more than its own work does on a class's scores,
// so they come in only when a locale needs them; once in, they stay.
LocaleModuleEntry LocaleModule()
{
    static const LocaleModuleEntry entry = [] {
        void* module = dlopen(LocaleModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        void* symbol = module ? dlsym(module, kLocaleModuleEntry) : nullptr;
        if (!symbol) {
            const char* reason = dlerror();
            throw EOutOfResources(std::string("the regional settings cannot be read: ") +
                                  (reason ? reason : kLocaleModuleEntry));
        }
        return reinterpret_cast<LocaleModuleEntry>(symbol);
    }();
    return entry;
}

} // namespace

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
    LocaleModule()(numericLocale, timeLocale, settings);
    return settings;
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

// Which of glibc's locale names the build's locale table answers for, and
// what the locale module (Qt's data) says for the others: how the report
// tool's figures would change for each if the tool went without the
// module. Reads the names from glibc's list of supported locales.
//
// Usage: locale_survey [SUPPORTED]   (default /usr/share/i18n/SUPPORTED)

#include "record/locale_table.h"
#include "record/regional.h"
#include "record/regional_module.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace tallimer;

namespace {

std::string Describe(const RegionalSettings& s)
{
    std::ostringstream out;
    out << "'" << s.decimalMark << "' " << s.shortDate << " " << s.dateSeparator << " " << s.timeSeparator << " "
        << (s.twelveHour ? "12h" : "24h") << (s.hourLeadingZero ? " 0h" : "") << " " << s.amText << "/" << s.pmText
        << (s.amPmBeforeTime ? " before" : "");
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    std::ifstream list(argc > 1 ? argv[1] : "/usr/share/i18n/SUPPORTED");
    int names = 0, inTable = 0, tableDiffers = 0, moduleOnly = 0, moduleIsDefault = 0, moduleIsBase = 0;
    for (std::string line; std::getline(list, line);) {
        const std::string name = line.substr(0, line.find(' '));
        if (name.empty())
            continue;
        ++names;
        const RegionalSettings qt = RegionalSettingsFromModule(name, name);
        if (const LocaleEntry* entry = FindLocaleEntry(name)) {
            ++inTable;
            RegionalSettings table;
            TakeNumericConventions(*entry, table);
            TakeTimeConventions(*entry, table);
            if (!(table == qt)) {
                ++tableDiffers;
                std::printf("table differs: %s\n  table %s\n  qt    %s\n", name.c_str(), Describe(table).c_str(),
                            Describe(qt).c_str());
            }
            continue;
        }
        ++moduleOnly;
        // Without the module: the defaults, or the entry of the name
        // without its modifier.
        const std::string base = name.substr(0, name.find('@'));
        RegionalSettings fromBase;
        if (const LocaleEntry* entry = FindLocaleEntry(base)) {
            TakeNumericConventions(*entry, fromBase);
            TakeTimeConventions(*entry, fromBase);
        }
        moduleIsDefault += qt == DefaultRegionalSettings();
        moduleIsBase += qt == fromBase;
        std::printf("module only: %-28s qt %s%s%s\n", name.c_str(), Describe(qt).c_str(),
                    qt == DefaultRegionalSettings() ? "  (= C)" : "", qt == fromBase ? "  (= without @)" : "");
    }
    std::printf("%d names: %d in the table (%d differ from Qt), %d only through the module "
                "(%d of them as C, %d as the name without its modifier)\n",
                names, inTable, tableDiffers, moduleOnly, moduleIsDefault, moduleIsBase);
}

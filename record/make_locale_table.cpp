// Writes the table of record/locale_table.h: the conventions of every
// locale Qt knows, by its name, read by the locale module's own code.
// Usage: make_locale_table OUTPUT.cpp

#include "record/locale_table.h"
#include "record/regional.h"
#include "record/regional_module.h"

#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

// A C++ string literal of any bytes: octal escapes, which cannot run on
// into the next character as hex ones do. A text longer than the table's
// field for it stops the build.
template <std::size_t Size>
std::string Literal(const std::string& text, const tallimer::TableText<Size>&)
{
    if (text.size() > tallimer::TableText<Size>::kMost) {
        std::fprintf(stderr, "make_locale_table: \"%s\" is longer than its field's %zu bytes\n", text.c_str(),
                     tallimer::TableText<Size>::kMost);
        std::exit(1);
    }
    std::string out = "{\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", b);
            out += escaped;
        }
    }
    return out + "\"}";
}

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_locale_table OUTPUT.cpp\n");
        return 64;
    }
    // By name, so that the table is sorted and the same at every build.
    std::map<std::string, tallimer::RegionalSettings> locales;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        const std::string name = locale.name().toStdString();
        if (locale.language() == QLocale::C || tallimer::IsCLocaleName(name) || locales.count(name))
            continue;
        locales.emplace(name, tallimer::RegionalSettingsFromQt(name, name));
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Made by make_locale_table from Qt " << QT_VERSION_STR << "'s locale data.\n"
        << "#include \"record/locale_table.h\"\n\nnamespace tallimer {\n\n"
        << "constinit const LocaleEntry kLocaleEntries[] = {\n";
    const tallimer::LocaleEntry field{};
    for (const auto& [name, s] : locales)
        out << "    {" << Literal(name, field.name) << ", " << static_cast<int>(s.decimalMark) << ", "
            << Literal(s.shortDate, field.shortDate) << ", " << Literal(s.dateSeparator, field.dateSeparator) << ", "
            << Literal(s.timeSeparator, field.timeSeparator) << ", " << Bool(s.hourLeadingZero) << ", "
            << Bool(s.twelveHour) << ", " << Bool(s.amPmBeforeTime) << ", " << Literal(s.amText, field.amText)
            << ", " << Literal(s.pmText, field.pmText) << "},\n";
    out << "};\nconst std::size_t kLocaleEntryCount = " << locales.size() << ";\n\n} // namespace tallimer\n";
    return out ? 0 : 1;
}

#pragma once
// The program's messages in the user's language: the report tool's
// catalogue, which the tool binds at start. Its keys are the English
// texts, so that a user without a catalogue for their language (and C,
// which scripts run under) reads exactly those. Header only, so that the
// modules below the tool (the workbook reader, the report writers) say
// their messages through it without linking more than libintl, which is
// glibc's.

#include <initializer_list>
#include <libintl.h>
#include <string>
#include <string_view>

namespace tallimer {

// The catalogue's name.
inline constexpr char kTextDomain[] = "tallimer-report";

// Marks english for the catalogue where it is not said at once: Tr says
// it later.
constexpr const char* TrNoop(const char* english)
{
    return english;
}

// english in the language of LC_MESSAGES (once main has set the locale).
inline const char* Tr(const char* english)
{
    return dgettext(kTextDomain, english);
}

// english in the user's language with %1, %2 ... replaced by args, in
// whatever order the translation puts them.
inline std::string Tr(const char* english, std::initializer_list<std::string_view> args)
{
    const std::string_view pattern = Tr(english);
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::size_t n = i + 1 < pattern.size() ? static_cast<std::size_t>(pattern[i + 1] - '1') : args.size();
        if (pattern[i] == '%' && n < args.size()) {
            text += args.begin()[n];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

} // namespace tallimer

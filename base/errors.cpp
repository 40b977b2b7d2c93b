#include "base/errors.h"

#include "base/messages.h"

#include <cstring>
#include <iterator>

namespace tallimer {

std::string ConvertErrorMessage(std::string_view shownItem)
{
    std::string message(1, '\'');
    message += shownItem;
    message += "' is not a valid floating point value";
    return message;
}

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

namespace {

// text (a box's text, full stop included) translated by the pattern of a
// message made with a name and a reason, or by itself; empty when the
// catalogue does not hold it.
std::string Translated(std::string_view text)
{
    constexpr std::string_view kNotNumber = "' is not a valid floating point value.";
    if (text.size() > kNotNumber.size() && text.front() == '\'' && text.ends_with(kNotNumber)) {
        const std::string_view item = text.substr(1, text.size() - kNotNumber.size() - 1);
        const std::string said = Tr("'%1' is not a valid floating point value.", {item});
        return said == text ? std::string() : said;
    }
    // "Cannot create file "NAME". REASON." and its kin: the name may hold
    // anything, the reason (the system's) follows the last quote.
    const struct {
        std::string_view start;
        const char* english;
    } named[] = {
        {"Cannot create file \"", TrNoop("Cannot create file \"%1\". %2.")},
        {"Cannot write the recovery file \"", TrNoop("Cannot write the recovery file \"%1\". %2.")},
    };
    for (const auto& form : named) {
        if (!text.starts_with(form.start) || !text.ends_with('.'))
            continue;
        const std::size_t end = text.rfind("\". ");
        if (end == std::string_view::npos || end < form.start.size())
            continue;
        const std::string said = Tr(form.english, {text.substr(form.start.size(), end - form.start.size()),
                                                   text.substr(end + 3, text.size() - end - 4)});
        return said == text ? std::string() : said;
    }
    // Messages without names, marked here for the catalogue's check; any
    // other the catalogue holds is found by itself.
    static constexpr const char* kPlain[] = {
        TrNoop("Floating point overflow."),
        TrNoop("Invalid floating point operation."),
        TrNoop("Unable to insert a line."),
        TrNoop("Stream write error."),
    };
    static_assert(std::size(kPlain) > 0);
    const std::string key(text);
    const std::string said = Tr(key.c_str());
    return said == key ? std::string() : said;
}

} // namespace

std::string ErrorBoxTextInLanguage(std::string_view message)
{
    const std::string text = ErrorBoxText(message);
    if (std::string said = Translated(text); !said.empty())
        return said;
    // A message placed by the paste or the list ("第 3 行第 2 列：MESSAGE").
    constexpr std::string_view kPlaced = "：";
    const std::size_t colon = text.find(kPlaced);
    if (text.starts_with("第 ") && colon != std::string::npos) {
        const std::string said = Translated(std::string_view(text).substr(colon + kPlaced.size()));
        if (!said.empty())
            return text.substr(0, colon + kPlaced.size()) + said;
    }
    return text;
}

std::string SystemReason(int error)
{
    std::string reason = std::strerror(error);
    while (!reason.empty() &&
           (reason.back() == ' ' || reason.back() == '\n' || reason.back() == '\r' ||
            reason.back() == '.'))
        reason.pop_back();
    return reason;
}

} // namespace tallimer

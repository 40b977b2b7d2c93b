#include "base/errors.h"

#include <cstring>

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

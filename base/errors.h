#pragma once
// The error kinds of the program. Every failure a command can meet is one
// of these; the commands never catch them, so whatever the command did
// before the failure stays done and the caller (the window's error box or
// the report tool) tells the user.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tallimer {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The class name as the user may see it in a log or a test failure.
    virtual const char* kind() const noexcept = 0;
};

#define TALLIMER_ERROR_KIND(Name)                                        \
    class Name : public Error {                                          \
    public:                                                              \
        using Error::Error;                                              \
        const char* kind() const noexcept override { return #Name; }     \
    }

TALLIMER_ERROR_KIND(EConvertError);
TALLIMER_ERROR_KIND(EOverflow);
TALLIMER_ERROR_KIND(EInvalidOp);
TALLIMER_ERROR_KIND(EOutOfResources);
TALLIMER_ERROR_KIND(EFCreateError);
TALLIMER_ERROR_KIND(EWriteError);

#undef TALLIMER_ERROR_KIND

// The conversion error's message for an item, shown as given.
std::string ConvertErrorMessage(std::string_view shownItem);

// The text an error box shows for a message: a full stop is added unless
// the message is empty or already ends in a control character, a blank or
// one of the punctuation marks from '!' up to '.'.
std::string ErrorBoxText(std::string_view message);

} // namespace tallimer

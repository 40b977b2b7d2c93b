#pragma once
// The error kinds of the program. Every failure a command can meet is one
// of these; the commands never catch them, so whatever the command did
// before the failure stays done and the caller (the window's error box or
// the report tool) tells the user.
//
// Each error carries its message and what it means for a run of the report
// tool, its exit status, so that the tool turns every failure into an exit
// status in one place. The window's kinds keep their class names, which its
// error box texts are known by.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tallimer {

// The report tool's exit statuses.
enum class ExitStatus : int {
    Done = 0,
    BadInput = 1,      // a score or a table's row is not valid, named as FILE:LINE: MESSAGE
    SystemFailure = 2, // an input, the output or the record file failed, or memory ran out
    Usage = 64,        // the command line is not understood
};

class Error : public std::runtime_error {
public:
    Error(const std::string& message, ExitStatus status) : std::runtime_error(message), status_(status) {}
    ExitStatus status() const noexcept { return status_; }
    // The class name as the user may see it in a log or a test failure.
    virtual const char* kind() const noexcept = 0;

private:
    ExitStatus status_;
};

#define TALLIMER_ERROR_KIND(Name, Base, Status)                              \
    class Name : public Base {                                               \
    public:                                                                  \
        explicit Name(const std::string& message) : Base(message, Status) {} \
        const char* kind() const noexcept override { return #Name; }         \
    }

TALLIMER_ERROR_KIND(EConvertError, Error, ExitStatus::BadInput);
TALLIMER_ERROR_KIND(EOverflow, Error, ExitStatus::BadInput);
TALLIMER_ERROR_KIND(EInvalidOp, Error, ExitStatus::BadInput);
TALLIMER_ERROR_KIND(EOutOfResources, Error, ExitStatus::SystemFailure);
TALLIMER_ERROR_KIND(EFCreateError, Error, ExitStatus::SystemFailure);
TALLIMER_ERROR_KIND(EWriteError, Error, ExitStatus::SystemFailure);

#undef TALLIMER_ERROR_KIND

// The conversion error's message for an item, shown as given.
std::string ConvertErrorMessage(std::string_view shownItem);

// The text an error box shows for a message: a full stop is added unless
// the message is empty or already ends in a control character, a blank or
// one of the punctuation marks from '!' up to '.'.
std::string ErrorBoxText(std::string_view message);

// ErrorBoxText's text in the language of LC_MESSAGES, from the message
// catalogue (base/messages.h): the messages of the score and record layers
// keep the run-time library's English wherever they are made, and are put
// into the reader's language only here, where they are shown. A place put
// before one ("第 3 行：") is kept. Text the catalogue does not hold, and
// any text under C and English, stays as it is.
std::string ErrorBoxTextInLanguage(std::string_view message);

// The system's description of errno value, without trailing blanks, line
// breaks and full stops.
std::string SystemReason(int error);

} // namespace tallimer

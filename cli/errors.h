#pragma once
// The report tool's own failures, beside the program's kinds (base/errors.h),
// each with the exit status it ends the run with.

#include "base/errors.h"
#include "base/messages.h"

#include <string>
#include <string_view>

namespace tallimer::cli {

using tallimer::kTextDomain;
using tallimer::Tr;

// A message made below the tool (the score and record errors the window
// shares, whose English is fixed) in the user's language, once ErrorBoxText
// has ended it.
inline std::string TrShared(std::string_view message)
{
    constexpr std::string_view kNotNumber = "' is not a valid floating point value.";
    constexpr std::string_view kCannotCreate = "Cannot create file \"";
    if (message.size() > kNotNumber.size() && message.front() == '\'' && message.ends_with(kNotNumber))
        return Tr("'%1' is not a valid floating point value.",
                  {message.substr(1, message.size() - kNotNumber.size() - 1)});
    if (message.starts_with(kCannotCreate) && message.ends_with('.')) {
        const std::size_t end = message.rfind("\". ");
        if (end != std::string_view::npos && end >= kCannotCreate.size())
            return Tr("Cannot create file \"%1\". %2.",
                      {message.substr(kCannotCreate.size(), end - kCannotCreate.size()),
                       message.substr(end + 3, message.size() - end - 4)});
    }
    return Tr(std::string(message).c_str());
}

// A command line the tool does not understand, or that asks for what
// cannot be done.
class UsageError : public Error {
public:
    explicit UsageError(const std::string& problem) : Error(problem, ExitStatus::Usage) {}
    const char* kind() const noexcept override { return "UsageError"; }
};

// A column the command line names that a table does not have: a mistake
// of the command line, which the message explains with the header's names.
class ColumnError : public UsageError {
public:
    using UsageError::UsageError;
    const char* kind() const noexcept override { return "ColumnError"; }
};

// An input that cannot be read (or that changed between the two passes):
// "NAME: REASON", reason being the system's description.
class InputError : public Error {
public:
    InputError(std::string name, std::string reason)
        : Error(name + ": " + reason, ExitStatus::SystemFailure), name_(std::move(name)), reason_(std::move(reason))
    {
    }
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const char* kind() const noexcept override { return "InputError"; }

private:
    std::string name_;
    std::string reason_;
};

// A score line, or a table's row or cell, that stops the run, named by
// where it stands: "FILE:LINE: MESSAGE" (for a table, LINE is where the
// row starts and MESSAGE starts with the column).
class LineError : public Error {
public:
    explicit LineError(const std::string& message) : Error(message, ExitStatus::BadInput) {}
    const char* kind() const noexcept override { return "LineError"; }
};

// The record file that could not be saved to, once the output is written:
// the file's name and the system's reason.
class RecordError : public Error {
public:
    explicit RecordError(const std::string& message) : Error(message, ExitStatus::SystemFailure) {}
    const char* kind() const noexcept override { return "RecordError"; }
};

} // namespace tallimer::cli

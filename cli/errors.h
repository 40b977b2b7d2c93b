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

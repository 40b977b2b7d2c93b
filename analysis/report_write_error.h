#pragma once
// A report file (the workbook, the printed report) that could not be
// written. Its message is one line in English that names the file, says
// why (the system's reason where there is one) and what to do about it.

#include "base/errors.h"

#include <string>

namespace tallimer::analysis {

class ReportWriteError : public Error {
public:
    explicit ReportWriteError(const std::string& message) : Error(message, ExitStatus::SystemFailure) {}
    const char* kind() const noexcept override { return "ReportWriteError"; }
};

} // namespace tallimer::analysis

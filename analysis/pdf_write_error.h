#pragma once
// The failure of writing a PDF report, shared by the code that writes it
// and the report tool's loader of that code, which has no Qt: a write that
// fails leaves nothing new at the report's path, and the message says so
// in one line, with the system's reason and what the user can do.

#include "base/errors.h"

#include "base/messages.h"

#include <string>

namespace tallimer::analysis {

class PdfWriteError : public EWriteError {
public:
    using EWriteError::EWriteError;
    const char* kind() const noexcept override { return "PdfWriteError"; }
};

// The message for a report that could not be written to path.
inline std::string PdfWriteMessage(const std::string& path, const std::string& reason)
{
    return Tr("Cannot write the PDF report \"%1\": %2. Save it into a folder you can write to, on a disk with free "
              "space.",
              {path, reason});
}

} // namespace tallimer::analysis

#pragma once
// The program's own modules: parts with large libraries behind them (Qt's
// locale data, the workbook and report formats) that most runs do not
// need, so that a run loads them only when it does.

#include <string>

namespace tallimer {

// fromProgram, a path relative to the folder of the running program (the
// build tree places each module as the package does), as a whole path.
// Not dlopen's $ORIGIN: that is the folder of whatever calls dlopen, which
// is the sanitizers' runtime when they stand in for it.
std::string ProgramRelativePath(const std::string& fromProgram);

// The entry named entry of the module at path; nothing when it cannot be
// loaded, with dlerror's reason (or the entry's name) in reason. A module,
// once loaded, stays.
void* LoadEntry(const std::string& path, const char* entry, std::string& reason) noexcept;

// The entry named entry of the module at fromProgram (ProgramRelativePath).
// Throws EOutOfResources when it cannot be loaded, with the reason and
// what it was for.
void* ModuleEntry(const std::string& fromProgram, const char* entry, const std::string& purpose);

} // namespace tallimer

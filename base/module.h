#pragma once
// The program's own modules: parts with large libraries behind them (Qt's
// locale data, the workbook and report formats) that most runs do not
// need, so that a run loads them only when it does.

#include <string>

namespace tallimer {

// The entry named entry of the module at fromProgram, a path relative to
// the folder of the running program (the build tree places each module as
// the package does). Not dlopen's $ORIGIN: that is the folder of whatever
// calls dlopen, which is the sanitizers' runtime when they stand in for it.
// A module, once loaded, stays. Throws EOutOfResources when it cannot be
// loaded, with dlerror's reason and what it was for.
void* ModuleEntry(const std::string& fromProgram, const char* entry, const std::string& purpose);

} // namespace tallimer

#pragma once
// The program's own modules: parts with large libraries behind them (Qt's
// locale data, the workbook and report formats) that most runs do not
// need, so that a run loads them only when it does.
//
// A module may carry a C++ library other than the program's (the report
// tool links its own statically), so nothing of C++ crosses between them:
// every entry is a C function that takes bytes (a flat record,
// base/flat_record.h) and gives back bytes and a message that the module
// made and that only the module's own release entry frees, and it throws
// nothing.

#include <cstddef>
#include <string>
#include <string_view>

extern "C" {

// What a module's entry gives back. A module's entry named E has a
// release entry named E_release, which frees what the reply holds.
struct TallimerReply {
    int status;          // kModuleDone, or why it failed
    const char* data;    // the answer, a flat record
    std::size_t size;
    const char* message; // why it failed, one line, or null
    std::size_t messageSize;
    void* owner; // the module's, for its release entry
};

// request: the request's flat record; context: a pointer the module and
// the program agree on (the print dialog's parent), or null.
using TallimerModuleEntry = void (*)(const char* request, std::size_t size, void* context,
                                     TallimerReply* reply) noexcept;
using TallimerReleaseEntry = void (*)(TallimerReply* reply) noexcept;
}

namespace tallimer {

// The reply's status. A module may give its own kinds of failure, numbered
// from kModuleOwnFailure up.
inline constexpr int kModuleDone = 0;
inline constexpr int kModuleFailed = 1;      // the message says why
inline constexpr int kModuleOutOfMemory = 2; // with no message when there was no room for one
inline constexpr int kModuleOwnFailure = 16;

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

// A module's entry with its release entry.
struct Module {
    TallimerModuleEntry call = nullptr;
    TallimerReleaseEntry release = nullptr;
};

// The module's entry named entry, and its release entry, from the module
// at path; false, with the reason, when either cannot be loaded.
bool LoadModule(const std::string& path, const char* entry, Module& module, std::string& reason) noexcept;

// As LoadModule, for the module at fromProgram (ProgramRelativePath).
// Throws EOutOfResources as ModuleEntry does.
Module LoadModule(const std::string& fromProgram, const char* entry, const std::string& purpose);

// One call of a module, its reply held until this is gone.
class ModuleReply {
public:
    ModuleReply(const Module& module, std::string_view request, void* context = nullptr) noexcept;
    ~ModuleReply();
    ModuleReply(const ModuleReply&) = delete;
    ModuleReply& operator=(const ModuleReply&) = delete;

    int status() const { return reply_.status; }
    bool done() const { return reply_.status == kModuleDone; }
    std::string_view data() const { return {reply_.data, reply_.data ? reply_.size : 0}; }
    // The module's message; for a module that ran out of memory before it
    // could say so, the program's own.
    std::string message() const;

private:
    TallimerReleaseEntry release_;
    TallimerReply reply_{};
};

} // namespace tallimer

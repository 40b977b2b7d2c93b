/*
 * Finds the program's modules on disk, loads their entries and holds the reply of a call. The
 * LoadModule that returns false and the functions that throw all rest on LoadEntry, which leaves
 * its reason in a string. A Module filled by LoadModule is then handed to ModuleReply, which calls
 * the entry when built and the release entry when destroyed.
 */
#include "base/module.h"

#include "base/errors.h"
#include "base/messages.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace tallimer {

std::string ProgramRelativePath(const std::string& fromProgram)
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    // readlink cuts a long path short without an error, so a full buffer counts as failure; dlopen
    // itself expands the $ORIGIN given instead.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof program)
        return "$ORIGIN/" + fromProgram;
    std::string path(program, static_cast<std::size_t>(length));
    // Keeps the last slash: "/opt/bin/tool" leaves "/opt/bin/".
    path.erase(path.rfind('/') + 1);
    return path + fromProgram;
}

void* LoadEntry(const std::string& path, const char* entry, std::string& reason) noexcept
{
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* symbol = module ? dlsym(module, entry) : nullptr;
    if (!symbol) {
        const char* error = dlerror();
        try {
            reason = error ? error : entry;
        } catch (...) {
            // No room even for the reason: the caller says the module failed.
        }
    }
    return symbol;
}

void* ModuleEntry(const std::string& fromProgram, const char* entry, const std::string& purpose)
{
    std::string reason;
    void* symbol = LoadEntry(ProgramRelativePath(fromProgram), entry, reason);
    if (!symbol)
        throw EOutOfResources(purpose + ": " + reason);
    return symbol;
}

bool LoadModule(const std::string& path, const char* entry, Module& module, std::string& reason) noexcept
{
    try {
        const std::string release = std::string(entry) + "_release";
        void* call = LoadEntry(path, entry, reason);
        void* free = call ? LoadEntry(path, release.c_str(), reason) : nullptr;
        // module is written only once both entries are found, so a failure leaves the caller's as
        // it was.
        if (!free)
            return false;
        module.call = reinterpret_cast<TallimerModuleEntry>(call);
        module.release = reinterpret_cast<TallimerReleaseEntry>(free);
        return true;
    } catch (...) {
        return false;
    }
}

Module LoadModule(const std::string& fromProgram, const char* entry, const std::string& purpose)
{
    Module module;
    std::string reason;
    if (!LoadModule(ProgramRelativePath(fromProgram), entry, module, reason))
        throw EOutOfResources(purpose + ": " + reason);
    return module;
}

ModuleReply::ModuleReply(const Module& module, std::string_view request, void* context) noexcept
    : release_(module.release)
{
    module.call(request.data(), request.size(), context, &reply_);
}

// Runs after a failed call too, since the failure's message is also the module's to free.
ModuleReply::~ModuleReply() { release_(&reply_); }

// A successful reply without a message would give the out-of-memory text as well, so ask done()
// first.
std::string ModuleReply::message() const
{
    if (reply_.message)
        return std::string(reply_.message, reply_.messageSize);
    return Tr("out of memory; close other programs and try again");
}

} // namespace tallimer

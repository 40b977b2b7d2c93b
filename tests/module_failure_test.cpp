// Every module's failure reaches the program as a status and a message
// through the module's C entry: a damaged request, and memory running out
// inside the module (a child process under a tight address-space limit),
// neither crash the program nor throw across the entry.

#include "analysis/analysis_record.h"
#include "base/flat_record.h"
#include "base/module.h"
#include "tests/folder_test.h"
#include "tests/process.h"
#include "workbook/module_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tallimer {
namespace {

struct ModuleCase {
    const char* name;
    const char* path;
    const char* entry;
    // A request the module takes, with big as its longest text.
    std::function<std::string(const std::string& big)> request;
    const char* outOfMemory; // the message when memory runs out
};

analysis::Analysis Titled(const std::string& title)
{
    analysis::Analysis analysis;
    analysis.title = title;
    analysis.subjects.push_back({.name = "数学", .rule = BandRule(100), .rows = {}});
    return analysis;
}

std::vector<ModuleCase> Modules()
{
    std::vector<ModuleCase> modules = {
        {"locale", TALLIMER_TEST_LOCALE_MODULE, "tallimer_regional_settings_from_qt",
         [](const std::string& big) { return flat::Record(big, std::string("C")); }, "out of memory"},
        {"workbook reader", TALLIMER_TEST_WORKBOOK_MODULE, workbook::kModuleEntry,
         [](const std::string& big) { return workbook::SheetRequest(big, workbook::Format::Xlsx, "", 0); },
         "there is not enough memory to read the workbook"},
        {"xlsx writer", TALLIMER_TEST_XLSX_MODULE, "tallimer_write_workbook",
         [](const std::string& big) { return analysis::ReportRequest("unwritten.xlsx", Titled(big)); },
         "out of memory while making the workbook; close other programs and try again"},
        {"PDF writer", TALLIMER_TEST_PDF_MODULE, "tallimer_write_pdf",
         [](const std::string& big) { return analysis::ReportRequest("unwritten.pdf", Titled(big)); },
         "Out of memory"},
    };
#ifdef TALLIMER_TEST_PRINT_MODULE
    modules.push_back({"print", TALLIMER_TEST_PRINT_MODULE, "tallimer_print_class",
                       [](const std::string& big) { return flat::Record(Titled(big)); }, "out of memory"});
#endif
    return modules;
}

Module Load(const ModuleCase& module)
{
    Module loaded;
    std::string reason;
    EXPECT_TRUE(LoadModule(module.path, module.entry, loaded, reason)) << reason;
    return loaded;
}

// Requests the modules cannot read fail before any work starts, so no file
// is written and no dialog opens.
TEST(ModuleFailure, ADamagedRequestComesBackAsAMessage)
{
    for (const ModuleCase& module : Modules()) {
        SCOPED_TRACE(module.name);
        const Module loaded = Load(module);
        ASSERT_NE(loaded.call, nullptr);
        const std::string good = module.request("x");
        const std::string otherBuild = flat::Record(std::string("x"), 1.5);
        for (const std::string& bad : {std::string(), good.substr(0, good.size() - 1), good + 'x', otherBuild}) {
            const ModuleReply reply(loaded, bad);
            EXPECT_EQ(reply.status(), kModuleFailed);
            EXPECT_TRUE(reply.data().empty());
            EXPECT_NE(reply.message(), "");
        }
        const ModuleReply cut(loaded, good.substr(0, good.size() - 1));
        EXPECT_EQ(cut.message(), "the record is cut short");
    }
}

// What a child saw of a module call, written to the parent through a pipe:
// the status, then the message.
struct ChildReply {
    int exitStatus = -1;
    std::string reply;
};

ChildReply InChild(const std::function<std::string()>& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string said = work();
        const ssize_t written = write(pipeEnds[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 3);
    }
    close(pipeEnds[1]);
    ChildReply result;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.reply.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::size_t AddressSpaceInUse()
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(ModuleFailure, MemoryRunningOutInTheModuleComesBackAsAMessage)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow needs more address space than any limit leaves";
    constexpr std::size_t kBig = std::size_t{32} << 20;
    for (const ModuleCase& module : Modules()) {
        SCOPED_TRACE(module.name);
        const ChildReply child = InChild([&] {
            const Module loaded = Load(module);
            if (!loaded.call)
                return std::string("not loaded");
            const std::string request = module.request(std::string(kBig, 'a'));
            // Room for the module's small needs, none for its copy of the
            // request's longest text.
            const rlim_t limit = AddressSpaceInUse() + (kBig / 4);
            const rlimit tight{limit, limit};
            if (setrlimit(RLIMIT_AS, &tight) != 0)
                return std::string("no limit");
            const ModuleReply reply(loaded, request);
            return std::to_string(reply.status()) + " " + reply.message();
        });
        EXPECT_EQ(child.exitStatus, 0);
        EXPECT_EQ(child.reply, std::to_string(kModuleOutOfMemory) + " " + module.outOfMemory);
    }
}

} // namespace
} // namespace tallimer

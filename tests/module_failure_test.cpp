// Every module's failure reaches the program as a status and a message
// through the module's C entry: a damaged request, and memory running out
// inside the module (a child process under a tight address-space limit),
// neither crash the program nor throw across the entry.

#include "analysis/analysis_record.h"
#include "analysis/pdf_loader.h"
#include "analysis/pdf_write_error.h"
#include "analysis/xlsx_loader.h"
#include "base/flat_record.h"
#include "base/module.h"
#include "record/regional_module.h"
#include "tests/folder_test.h"
#include "tests/process.h"
#include "workbook/module_entry.h"
#include "workbook/workbook_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // The program's call of the module with big as the longest text, and
    // what the program made of the reply: the error's kind and message.
    std::function<std::string(std::string big)> program;
};

template <class Error>
std::string Caught(const std::function<void()>& call)
{
    try {
        call();
        return "no error";
    } catch (const Error& error) {
        return std::string("caught: ") + error.what();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
}

analysis::Analysis Titled(std::string title)
{
    analysis::Analysis analysis;
    analysis.title = std::move(title);
    analysis.subjects.emplace_back().name = "数学";
    return analysis;
}

std::vector<ModuleCase> Modules()
{
    std::vector<ModuleCase> modules = {
        {"locale", TALLIMER_TEST_LOCALE_MODULE, "tallimer_regional_settings_from_qt",
         [](const std::string& big) { return flat::Record(big, std::string("C")); }, "out of memory",
         [](std::string big) {
             return Caught<std::bad_alloc>([&] { RegionalSettingsFromModule(big, "C"); });
         }},
        {"workbook reader", TALLIMER_TEST_WORKBOOK_MODULE, workbook::kModuleEntry,
         [](const std::string& big) { return workbook::SheetRequest(big, workbook::Format::Xlsx, "", 0); },
         "there is not enough memory to read the workbook",
         [](std::string big) {
             return Caught<workbook::WorkbookError>([&] { workbook::LoadSheet(big, workbook::Format::Xlsx, ""); });
         }},
        {"xlsx writer", TALLIMER_TEST_XLSX_MODULE, "tallimer_write_workbook",
         [](const std::string& big) { return analysis::ReportRequest("no-such-folder/unwritten.xlsx", Titled(big)); },
         "out of memory while making the workbook; close other programs and try again",
         [](std::string big) {
             const analysis::Analysis analysis = Titled(std::move(big));
             return Caught<analysis::ReportWriteError>(
                 [&] { analysis::WriteWorkbookThroughModule(analysis, "no-such-folder/unwritten.xlsx"); });
         }},
        {"PDF writer", TALLIMER_TEST_PDF_MODULE, "tallimer_write_pdf",
         [](const std::string& big) { return analysis::ReportRequest("no-such-folder/unwritten.pdf", Titled(big)); },
         "Out of memory",
         [](std::string big) {
             const analysis::Analysis analysis = Titled(std::move(big));
             return Caught<analysis::PdfWriteError>(
                 [&] { analysis::WritePdfThroughModule(analysis, "no-such-folder/unwritten.pdf"); });
         }},
    };
#ifdef TALLIMER_TEST_PRINT_MODULE
    modules.push_back({"print", TALLIMER_TEST_PRINT_MODULE, "tallimer_print_class",
                       [](const std::string& big) { return flat::Record(Titled(big)); }, "out of memory", nullptr});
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

// The same through the programs' own calls: the module's message becomes
// the error the program's callers expect (memory for the locale module,
// which has no message of its own to give).
TEST(ModuleFailure, MemoryRunningOutInTheModuleIsTheProgramsError)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow needs more address space than any limit leaves";
    constexpr std::size_t kBig = std::size_t{32} << 20;
    const std::vector<std::pair<const char*, std::string>> expected = {
        {"locale", "caught: std::bad_alloc"},
        {"workbook reader", "caught: there is not enough memory to read the workbook"},
        {"xlsx writer", "caught: out of memory while making the workbook; close other programs and try again"},
        {"PDF writer", "caught: Out of memory"},
    };
    const std::vector<ModuleCase> modules = Modules();
    for (const auto& [named, said] : expected) {
        const std::string name = named;
        SCOPED_TRACE(name);
        const auto module = std::find_if(modules.begin(), modules.end(),
                                         [&](const ModuleCase& m) { return m.name == name; });
        ASSERT_NE(module, modules.end());
        const ChildReply child = InChild([&] {
            // Loaded first, by a call that fails at once.
            (void)module->program("");
            std::string big(kBig, 'a');
            // Room for the program's request, none for the module's copy
            // of its longest text.
            const rlim_t limit = AddressSpaceInUse() + kBig + kBig / 2;
            const rlimit tight{limit, limit};
            if (setrlimit(RLIMIT_AS, &tight) != 0)
                return std::string("no limit");
            return module->program(std::move(big));
        });
        EXPECT_EQ(child.exitStatus, 0);
        EXPECT_EQ(child.reply, said);
    }
}

} // namespace
} // namespace tallimer

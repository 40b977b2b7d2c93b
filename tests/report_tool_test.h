#pragma once
// The report tool run in a test's own folder, as a user runs it: a real
// process, its streams files of the folder, and no environment but the
// locale and the time zone. For the tests built with RUNS_TOOL, which
// name the tool in TALLIMER_REPORT.

#include "tests/folder_test.h"
#include "tests/process.h"

#include <string>
#include <utility>
#include <vector>

namespace tallimer {

class ReportToolFolderTest : public FolderTest {
protected:
    ProcessOptions Options() const
    {
        ProcessOptions options;
        options.folder = dir_;
        options.env = {"LANG=C", "TZ=UTC"};
        return options;
    }

    Outcome Run(std::vector<std::string> args, const ProcessOptions& options)
    {
        args.insert(args.begin(), TALLIMER_REPORT);
        return RunProcess(std::move(args), options);
    }
    Outcome Run(std::vector<std::string> args) { return Run(std::move(args), Options()); }
};

} // namespace tallimer

// tallimer-report: the figures of the window for scores kept in files.

#include "cli/input.h"
#include "record/record.h"
#include "record/regional.h"
#include "record/timestamp.h"
#include "sheet/errors.h"
#include "sheet/statistics.h"

#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tallimer;

constexpr int kScoreError = 1;
constexpr int kFileError = 2;
constexpr int kUsageError = 64;

const char kHelp[] = R"(Usage: tallimer-report [--json] [--unit NAME] [--record FILE] [FILE ...]

Computes the exam statistics of the scores in each FILE, one score per line,
in order; with no FILE, or where FILE is -, reads standard input. A line ends
at LF or CR LF; a line that is blank once characters of code 32 or below are
trimmed from both ends is skipped. Every other line is one score, exactly as
the window would take it, with the decimal mark of the regional settings
(LC_ALL, LC_NUMERIC, LANG).

Output (UTF-8):
  by default    the 22-line report block of a save, time-stamped now
  --json        one JSON object on one line: the fourteen result texts keyed
                ckrs, zf, pjf, jgl, zgf, zdf, fangcha, pingjuncha,
                Labela ... Labelf (empty strings for no scores)
  --unit NAME   the unit name of the block
  --record FILE also appends the block to the GBK record file FILE,
                after a header, as the window's first save does; FILE is
                created if missing, nothing in it is rewritten, other
                writers of FILE wait their turn, and a failed save leaves
                FILE byte for byte as it was
  --help        this text

Exit status:
  0   done
  1   a score is not valid; standard error names it as FILE:LINE: MESSAGE
      (- for standard input), and nothing is printed or saved
  2   a file cannot be read, or the record file cannot be written; standard
      error gives the system's reason, and nothing is printed or saved
  64  the command line is not understood
)";

void PrintJson(const ResultTexts& texts)
{
    std::string out = "{";
    for (std::size_t i = 0; i < kResultCount; ++i) {
        if (i)
            out += ',';
        out += '"';
        out += kResultNames[i];
        out += "\":\"";
        for (char c : texts[i]) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (u < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out += escaped;
            } else {
                out += c;
            }
        }
        out += '"';
    }
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "tallimer-report: %s\nTry 'tallimer-report --help'.\n", problem.c_str());
    return kUsageError;
}

int Run(int argc, char** argv)
{
    bool json = false;
    std::string unit;
    std::string recordFile;
    std::vector<std::string> names;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || arg.substr(0, 1) != "-") {
            names.emplace_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--unit" || arg == "--record") {
            if (i + 1 >= argc)
                return Usage(std::string(arg) + " needs a value");
            (arg == "--unit" ? unit : recordFile) = argv[++i];
        } else if (arg.rfind("--unit=", 0) == 0) {
            unit = arg.substr(7);
        } else if (arg.rfind("--record=", 0) == 0) {
            recordFile = arg.substr(9);
        } else {
            return Usage("unknown option " + std::string(arg));
        }
    }
    if (names.empty())
        names.emplace_back("-");

    const RegionalSettings settings = ReadRegionalSettings();
    std::deque<cli::InputFile> files;
    try {
        for (std::string& name : names)
            files.emplace_back(std::move(name));
    } catch (const cli::InputError& e) {
        std::fprintf(stderr, "tallimer-report: %s: %s\n", e.name.c_str(), e.reason.c_str());
        return kFileError;
    }

    cli::ScoreLines lines(files);
    ResultTexts texts;
    try {
        texts = ComputeResults(lines, settings.decimalMark);
    } catch (const Error& e) {
        const cli::Position& at = lines.position();
        std::fprintf(stderr, "%s:%llu: %s\n", at.file->name().c_str(),
                     static_cast<unsigned long long>(at.line), ErrorBoxText(e.what()).c_str());
        return kScoreError;
    }

    const ReportBlock block = MakeReportBlock(texts, unit, FormatTimeStamp(NowLocal(), settings));
    if (!recordFile.empty()) {
        Record record;
        const std::string path = std::filesystem::absolute(recordFile).lexically_normal().string();
        try {
            SaveResults(record, {&block, 1},
                        [&](const std::string&) { return std::optional<std::string>(path); });
        } catch (const Error& e) {
            std::fprintf(stderr, "tallimer-report: %s\n", ErrorBoxText(e.what()).c_str());
            return kFileError;
        }
    }

    if (json) {
        PrintJson(texts);
    } else {
        std::string out;
        for (const std::string& line : block)
            out += line + '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : kFileError;
}

} // namespace

int main(int argc, char** argv)
{
    // A record file past the file-size limit is a write error to report,
    // not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
    return Run(argc, argv);
}

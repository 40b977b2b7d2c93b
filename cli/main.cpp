// tallimer-report: the figures of the window for scores kept in files.
//
// A run reads its inputs, computes the figures, writes its whole output and
// only then, when asked, saves the block to the record file: so an output
// that cannot be written leaves the record file untouched, and the exit
// status always says what was done.

#include "cli/input.h"
#include "record/record.h"
#include "record/record_file.h"
#include "record/regional.h"
#include "record/timestamp.h"
#include "sheet/errors.h"
#include "sheet/statistics.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using namespace tallimer;

constexpr int kScoreError = 1;
constexpr int kFileError = 2;
constexpr int kUsageError = 64;

const char kHelp[] = R"(Usage: tallimer-report [--json] [--unit NAME] [--record FILE] [FILE ...]

Computes the exam statistics of the scores in each FILE, one score per line,
in order; with no FILE, or where FILE is -, reads standard input from where
it stands (a second - reads on from where the first stopped). A line ends at
LF or CR LF; a line that is blank once characters of code 32 or below are
trimmed from both ends is skipped. Every other line is one score, exactly as
the window would take it, with the decimal mark of the regional settings
(LC_ALL, LC_NUMERIC, LANG).

Output (UTF-8):
  by default     the 22-line report block of a save, time-stamped now
  --json         one JSON object on one line: the fourteen result texts
                 keyed ckrs, zf, pjf, jgl, zgf, zdf, fangcha, pingjuncha,
                 Labela ... Labelf (empty strings for no scores)
  --unit NAME    the unit name of the block (once)
  --record FILE  once the output is written, also appends the block to the
                 GBK record file FILE (once, not empty), after a header, as
                 the window's first save does; FILE is created if missing,
                 nothing in it is rewritten, other writers of FILE wait
                 their turn, and a failed save leaves FILE byte for byte as
                 it was
  --help         this text

Exit status:
  0   done
  1   a score is not valid; standard error names it as FILE:LINE: MESSAGE
      (- for standard input), and nothing is printed or saved
  2   an input cannot be read, memory ran out, or standard output cannot be
      written: standard error says which, with the system's reason, and
      nothing is saved; or the output was written but the record file could
      not be saved: standard error names the file and the system's reason,
      and the file is as it was
  64  the command line is not understood; nothing is printed or saved
)";

// Every message of the tool goes through here, as one line.
void Say(const std::string& message)
{
    std::fprintf(stderr, "tallimer-report: %s\n", message.c_str());
}

int Usage(const std::string& problem)
{
    Say(problem + "\nTry 'tallimer-report --help'.");
    return kUsageError;
}

// Writes all of text to standard output; the system's error, or 0.
int WriteOut(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t put = write(STDOUT_FILENO, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : EIO;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

std::string JsonObject(const ResultTexts& texts)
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
    out += '}';
    return out;
}

struct Options {
    bool json = false;
    std::optional<std::string> unit;
    std::optional<std::string> record;
    std::vector<std::string> names;
};

// The options, or the exit status when the run ends here (help, or a
// mistake already reported).
std::variant<Options, int> ParseArguments(int argc, char** argv)
{
    Options options;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || arg.substr(0, 1) != "-") {
            options.names.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        if (arg == "--help") {
            const int error = WriteOut(kHelp);
            if (error)
                Say("standard output: " + SystemReason(error));
            return error ? kFileError : 0;
        }
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        const bool isUnit = arg == "--unit" || arg.rfind("--unit=", 0) == 0;
        const bool isRecord = arg == "--record" || arg.rfind("--record=", 0) == 0;
        if (!isUnit && !isRecord)
            return Usage("unknown option " + std::string(arg));
        const std::string_view option = isUnit ? "--unit" : "--record";
        std::string value;
        if (arg.size() > option.size()) {
            value = arg.substr(option.size() + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return Usage(std::string(option) + " needs a value");
        }
        std::optional<std::string>& slot = isUnit ? options.unit : options.record;
        if (slot)
            return Usage(std::string(option) + " is given twice");
        if (isRecord && value.empty())
            return Usage("--record needs a file name");
        slot = std::move(value);
    }
    if (options.names.empty())
        options.names.emplace_back("-");
    return options;
}

int Run(const Options& options)
{
    const RegionalSettings settings = ReadRegionalSettings();
    std::deque<cli::Input> inputs;
    Figures figures;
    try {
        for (const std::string& name : options.names)
            inputs.emplace_back(name);
        cli::Scores scores(inputs, settings.decimalMark);
        try {
            figures = ComputeFigures(scores);
        } catch (const Error& e) {
            const cli::Position& at = scores.position();
            std::fprintf(stderr, "%s:%llu: %s\n", at.input->name().c_str(),
                         static_cast<unsigned long long>(at.line), ErrorBoxText(e.what()).c_str());
            return kScoreError;
        }
    } catch (const cli::InputError& e) {
        Say(e.what());
        return kFileError;
    }

    const ResultTexts texts = FormatFigures(figures, settings.decimalMark);
    const std::string unit = options.unit.value_or("");
    const ReportBlock block = MakeReportBlock(texts, unit, FormatTimeStamp(NowLocal(), settings));
    std::string out;
    if (options.json) {
        out = JsonObject(texts) + '\n';
    } else {
        for (const std::string& line : block)
            out += line + '\n';
    }
    if (const int error = WriteOut(out)) {
        Say("standard output: " + SystemReason(error));
        return kFileError;
    }

    if (options.record) {
        Record record;
        const std::string path = std::filesystem::absolute(*options.record).lexically_normal().string();
        try {
            SaveResults(record, {&block, 1},
                        [&](const std::string&) { return std::optional<std::string>(path); });
        } catch (const RecordWriteError& e) {
            Say(std::string(e.what()) + ": \"" + path + "\": " + SystemReason(e.error()) + ".");
            return kFileError;
        } catch (const Error& e) {
            Say(ErrorBoxText(e.what()));
            return kFileError;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A closed standard output must not lend its number to a file the tool
    // opens; held by /dev/null read-only, writing to it still fails.
    if (fcntl(STDOUT_FILENO, F_GETFD) < 0)
        (void)open("/dev/null", O_RDONLY);
    // A broken pipe and the file-size limit are errors to report, not
    // reasons to die.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        std::variant<Options, int> parsed = ParseArguments(argc, argv);
        if (const int* status = std::get_if<int>(&parsed))
            return *status;
        return Run(std::get<Options>(parsed));
    } catch (const std::bad_alloc&) {
        Say("out of memory");
        return kFileError;
    }
}

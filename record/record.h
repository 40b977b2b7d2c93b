#pragma once
// The record: a four-line header and one 22-line report block per save of
// the run, kept in memory as text lines. The record file receives them as
// GBK with CR LF after every line, each line once, appended at its end.

#include "record/regional.h"
#include "record/timestamp.h"
#include "sheet/statistics.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer {

inline constexpr std::size_t kHeaderLines = 4;
inline constexpr std::size_t kBlockLines = 22;
using ReportBlock = std::array<std::string, kBlockLines>;

// The four header lines: the program's name, the maker's credit, the
// maker's e-mail, a rule of 39 asterisks.
std::vector<std::string> RecordHeader();

// The block for the results as displayed, its band captions those of the
// rule's full mark. Line breaks in the unit name become blanks, so the
// block always has its 22 lines; other control characters (C0, DEL, C1)
// become "?".
ReportBlock MakeReportBlock(const ResultTexts& results, std::string_view unitName,
                            std::string_view timeStamp, const BandRule& rule = kHundredMarkBands);

// Record lines as the bytes of the record file: GBK, CR LF after every line.
std::string RecordFileBytes(std::span<const std::string> lines);

// "Ask for a file name": the full path chosen, or nothing on cancel. It is
// given the path to start from (empty at first, the failed one after a
// failed save).
using AskFileName = std::function<std::optional<std::string>(const std::string& startFrom)>;

// The record of a run: its text as the window's memo shows it, and how much
// of it is already in the record file.
struct Record {
    std::vector<std::string> lines = RecordHeader(); // the record text, UTF-8
    std::string recordFileName;   // fixed after the first successful save
    std::string writtenFile;      // the file that holds this run's header
    std::size_t linesWritten = 0; // the first lines of `lines` that are on disk
    std::string failedFileName;   // where the dialog starts after a failure
};

enum class SaveOutcome { Saved, Cancelled };

// The save command, once the caller has made the blocks (and so taken the
// time stamp): asks for the file at the first save, appends the blocks to
// the record text and every line not yet on disk to the record file. On
// Cancelled nothing changed. On an error the blocks stay in the record text
// to be written by the next save, which asks for the file again.
SaveOutcome SaveResults(Record& record, std::span<const ReportBlock> blocks,
                        const AskFileName& askFileName);

} // namespace tallimer

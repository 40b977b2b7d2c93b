#pragma once
// The record: a four-line header and one 22-line report block per save of
// the run, kept in memory as text lines and written out whole, as GBK with
// CR LF after every line, at each save.

#include "record/regional.h"
#include "record/timestamp.h"
#include "sheet/sheet.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer {

inline constexpr std::size_t kBlockLines = 22;
using ReportBlock = std::array<std::string, kBlockLines>;

// The four header lines: the program's name, the maker's credit, the
// maker's e-mail, a rule of 39 asterisks.
std::vector<std::string> RecordHeader();

// The block for the results as displayed. Line breaks in the unit name
// become blanks, so the block always has its 22 lines.
ReportBlock MakeReportBlock(const ResultTexts& results, std::string_view unitName,
                            std::string_view timeStamp);

// The record lines as the bytes of the record file: GBK, CR LF after every line.
std::string RecordFileBytes(const std::vector<std::string>& lines);

// "Ask for a file name": the full path chosen, or nothing on cancel. It is
// given the path to start from (empty at first, the failed one after a
// failed save).
using AskFileName = std::function<std::optional<std::string>(const std::string& startFrom)>;

struct Record {
    std::vector<std::string> lines = RecordHeader(); // the record text, UTF-8
    std::string recordFileName;   // fixed after the first successful save
    std::string keptBytes;        // an existing file's content, kept in front
    std::string keptFrom;         // the file keptBytes were read from
    std::string failedFileName;   // where the dialog starts after a failure
};

enum class SaveOutcome { Saved, Cancelled };

// The save command: takes the time stamp, asks for the file at the first
// save, appends the block, writes the file, marks the sheet saved. On
// Cancelled nothing changed. On an error the block stays in the record
// text, the sheet's mark keeps its value, and the next save asks for the
// file again.
SaveOutcome SaveResults(Sheet& sheet, Record& record, std::string_view unitName,
                        const Clock& clock, const RegionalSettings& settings,
                        const AskFileName& askFileName);

} // namespace tallimer

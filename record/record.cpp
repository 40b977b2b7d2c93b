#include "record/record.h"

#include "record/build_settings.h"
#include "record/gbk.h"
#include "record/record_file.h"
#include "sheet/results.h"

namespace tallimer {

std::vector<std::string> RecordHeader()
{
    return {
        "Tallimer",
        std::string("软件制作：") + build::kMakerName + "  E-mail：",
        build::kMakerEmail,
        std::string(39, '*'),
    };
}

ReportBlock MakeReportBlock(const ResultTexts& results, std::string_view unitName,
                            std::string_view timeStamp, const BandRule& rule)
{
    std::string unit(unitName);
    for (char& c : unit)
        if (c == '\r' || c == '\n')
            c = ' ';
    static_assert(kBlockLines == 4 + static_cast<std::size_t>(kFirstBand) + 2 + kBandCount + 2);
    ReportBlock block;
    std::size_t line = 0;
    const auto put = [&](std::string text) { block[line++] = std::move(text); };
    const ResultCaptions captions = CaptionsFor(rule);
    const auto putResult = [&](std::size_t i) { put(captions.record[i] + results[i]); };
    put("");
    put("计算时间：" + std::string(timeStamp));
    put("");
    put("单位名称：" + unit);
    const auto firstBand = static_cast<std::size_t>(kFirstBand);
    for (std::size_t i = 0; i < firstBand; ++i)
        putResult(i);
    put("");
    put("     [分数段]");
    for (std::size_t i = firstBand; i < kResultCount; ++i)
        putResult(i);
    put("————————————————");
    put("");
    return block;
}

std::string RecordFileBytes(std::span<const std::string> lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return EncodeGbk(text);
}

SaveOutcome SaveResults(Record& record, std::span<const ReportBlock> blocks,
                        const AskFileName& askFileName)
{
    std::string path = record.recordFileName;
    if (path.empty()) {
        std::optional<std::string> chosen = askFileName(record.failedFileName);
        if (!chosen)
            return SaveOutcome::Cancelled;
        path = std::move(*chosen);
    }

    for (const ReportBlock& block : blocks)
        record.lines.insert(record.lines.end(), block.begin(), block.end());

    const std::span<const std::string> all(record.lines);
    const bool sameFile = path == record.writtenFile;
    std::string pending = RecordFileBytes(all.subspan(record.linesWritten));
    // A file new to this run starts with the header. The file this run
    // already writes just goes on, and if it has vanished meanwhile it is
    // made again with everything this run saved.
    if (!sameFile && record.linesWritten > 0)
        pending.insert(0, RecordFileBytes(all.first(kHeaderLines)));
    const std::string whole = sameFile ? RecordFileBytes(all) : pending;

    try {
        AppendToRecordFile(path, pending, whole);
    } catch (...) {
        record.recordFileName.clear();
        record.failedFileName = path;
        throw;
    }
    record.recordFileName = path;
    record.writtenFile = path;
    record.linesWritten = record.lines.size();
    record.failedFileName.clear();
    return SaveOutcome::Saved;
}

} // namespace tallimer

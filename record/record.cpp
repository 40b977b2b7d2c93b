#include "record/record.h"

#include "base/build_settings.h"
#include "base/gbk.h"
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
    // A control character in the name would reach whatever shows the record
    // raw (ESC and the C1 CSI start a terminal's escape sequences): each
    // stands as "?", the mark of a character GBK lacks.
    std::string unit;
    unit.reserve(unitName.size());
    for (std::size_t i = 0; i < unitName.size(); ++i) {
        const auto byte = static_cast<unsigned char>(unitName[i]);
        const bool c1 = byte == 0xC2 && i + 1 < unitName.size() &&
                        (static_cast<unsigned char>(unitName[i + 1]) & 0xE0) == 0x80;
        if (byte == '\r' || byte == '\n') {
            unit += ' ';
        } else if (byte < 0x20 || byte == 0x7F || c1) {
            unit += '?';
            i += c1 ? 1 : 0;
        } else {
            unit += unitName[i];
        }
    }
    static_assert(kBlockLines == 4 + static_cast<std::size_t>(kFirstBand) + 2 + kBandCount + 2);
    ReportBlock block;
    std::size_t line = 0;
    const auto put = [&](std::string text) { block[line++] = std::move(text); };
    // A run makes its blocks with one full mark: the captions are made once.
    thread_local int captionsMark = 0;
    thread_local ResultCaptions captions;
    if (captionsMark != rule.fullMark()) {
        captions = CaptionsFor(rule);
        captionsMark = rule.fullMark();
    }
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

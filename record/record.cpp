#include "record/record.h"

#include "record/build_settings.h"
#include "record/gbk.h"
#include "record/record_file.h"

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
                            std::string_view timeStamp)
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
    const auto value = [&](Result which) { return ResultText(results, which); };
    return {
        "",
        "计算时间：" + std::string(timeStamp),
        "",
        "单位名称：" + unit,
        "参考人数：" + value(Result::ckrs),
        "总    分：" + value(Result::zf),
        "平 均 分：" + value(Result::pjf),
        "及 格 率：" + value(Result::jgl),
        "最 高 分：" + value(Result::zgf),
        "最 低 分：" + value(Result::zdf),
        "方    差：" + value(Result::fangcha),
        "标 准 差：" + value(Result::pingjuncha),
        "",
        "     [分数段]",
        "100分及以上：" + value(Result::Labela),
        "90--100分  ：" + value(Result::Labelb),
        "80--90分   ：" + value(Result::Labelc),
        "70--80分   ：" + value(Result::Labeld),
        "60--70分   ：" + value(Result::Labele),
        "60分以下   ：" + value(Result::Labelf),
        "————————————————",
        "",
    };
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

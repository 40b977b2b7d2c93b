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
    std::string unit(unitName);
    for (char& c : unit)
        if (c == '\r' || c == '\n')
            c = ' ';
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

std::string RecordFileBytes(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return EncodeGbk(text);
}

SaveOutcome SaveResults(Sheet& sheet, Record& record, std::string_view unitName,
                        const Clock& clock, const RegionalSettings& settings,
                        const AskFileName& askFileName)
{
    const std::string timeStamp = FormatTimeStamp(clock(), settings);

    std::string path = record.recordFileName;
    const bool chosenNow = path.empty();
    if (chosenNow) {
        std::optional<std::string> chosen = askFileName(record.failedFileName);
        if (!chosen)
            return SaveOutcome::Cancelled;
        path = std::move(*chosen);
    }

    const ReportBlock block = MakeReportBlock(sheet.results, unitName, timeStamp);
    record.lines.insert(record.lines.end(), block.begin(), block.end());

    try {
        // An earlier record file chosen now keeps its content in front. The
        // file this run already writes (chosen again after a failure) holds
        // this run's blocks, so its kept bytes are the ones read before.
        if (chosenNow && path != record.keptFrom) {
            record.keptBytes = ReadExistingFile(path).value_or(std::string());
            record.keptFrom = path;
        }
        WriteRecordFile(path, record.keptBytes + RecordFileBytes(record.lines));
    } catch (...) {
        record.recordFileName.clear();
        record.failedFileName = path;
        throw;
    }
    record.recordFileName = path;
    record.failedFileName.clear();
    sheet.dataSaved = true;
    return SaveOutcome::Saved;
}

} // namespace tallimer

// What the flat record (base/flat_record.h) costs at the modules' entries:
// the largest analysis the benchmark tables make (three subjects of 2000
// classes and the whole grade, as generate_table.py writes them) on its way
// to the workbook or PDF writer, and a workbook's sheet of a million rows
// on its way back from the reader.

#include "analysis/analysis_record.h"
#include "base/flat_record.h"
#include "workbook/workbook.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tallimer {
namespace {

analysis::Analysis LargestAnalysis()
{
    analysis::Analysis analysis;
    analysis.title = "t10m";
    analysis.stamp = "12/18/26 9:00:00 am";
    for (const char* name : {"数学", "语文", "英语"}) {
        analysis::Subject subject;
        subject.name = name;
        for (int unit = 0; unit <= 2000; ++unit) {
            analysis::ClassRow row;
            row.unit = analysis::kWholeGrade;
            if (unit < 2000) {
                row.unit = "C";
                row.unit += std::to_string(1000 + unit);
            }
            row.figures = ComputeFigures([&](auto&& take) {
                for (int k = 0; k < 50; ++k)
                    take((k * 37 + unit) % 1010 / 10.0);
            });
            row.texts = FormatFigures(row.figures, '.');
            row.rank = unit == 2000 ? std::nullopt : std::optional<int>(unit + 1);
            row.wholeGrade = unit == 2000;
            subject.rows.push_back(row);
        }
        analysis.subjects.push_back(subject);
    }
    return analysis;
}

void RecordAnalysis(benchmark::State& state)
{
    const analysis::Analysis analysis = LargestAnalysis();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string request = analysis::ReportRequest("out.xlsx", analysis);
        bytes = request.size();
        benchmark::DoNotOptimize(request.data());
    }
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(RecordAnalysis)->Unit(benchmark::kMicrosecond);

void ReadAnalysis(benchmark::State& state)
{
    const std::string request = analysis::ReportRequest("out.xlsx", LargestAnalysis());
    for (auto _ : state) {
        std::string path;
        analysis::Analysis analysis;
        analysis::ReadReportRequest(request, path, analysis);
        benchmark::DoNotOptimize(analysis.subjects.data());
    }
}
BENCHMARK(ReadAnalysis)->Unit(benchmark::kMicrosecond);

workbook::SheetText MillionRows()
{
    workbook::SheetText text{.sheet = "成绩", .index = 0, .csv = {}, .rows = {}, .notes = {}};
    for (std::uint32_t row = 1; row <= 1000000; ++row) {
        text.csv += 'C';
        text.csv += std::to_string(row % 2000);
        text.csv += ",学生";
        text.csv += std::to_string(row);
        text.csv += ",87.5,91,66.5\n";
        text.rows.push_back({row, row});
    }
    return text;
}

// There and back, as LoadSheet receives a sheet.
void SheetThereAndBack(benchmark::State& state)
{
    const workbook::SheetText text = MillionRows();
    for (auto _ : state) {
        const std::string record = flat::Record(text);
        workbook::SheetText back;
        flat::Unrecord(record, back);
        benchmark::DoNotOptimize(back.csv.data());
    }
    state.counters["csv_bytes"] = static_cast<double>(text.csv.size());
}
BENCHMARK(SheetThereAndBack)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tallimer

BENCHMARK_MAIN();

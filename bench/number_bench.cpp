// Throughput of the number core: parsing, formatting, and Recalculate over
// lists of typical class and school sizes.

#include "cli/input.h"
#include "cli/score_lines.h"
#include "sheet/number_text.h"
#include "sheet/sheet.h"
#include "sheet/statistics.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tallimer;

std::vector<std::string> TypicalScores(std::size_t count)
{
    std::mt19937 rng(1);
    std::vector<std::string> scores;
    scores.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (rng() % 10 < 6)
            scores.push_back(std::to_string(rng() % 101));
        else
            scores.push_back(std::to_string(rng() % 100) + "." + std::to_string(rng() % 10));
    }
    return scores;
}

void BM_ParseScore(benchmark::State& state)
{
    const std::vector<std::string> scores = TypicalScores(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseScore(scores[i++ & 4095], '.'));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseScore);

void BM_FormatReal(benchmark::State& state)
{
    std::vector<Extended> values;
    std::mt19937 rng(2);
    for (int i = 0; i < 4096; ++i)
        values.push_back(static_cast<Extended>(rng()) / 7919.0L);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatReal(values[i++ & 4095], '.'));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatReal);

void BM_Recalculate(benchmark::State& state)
{
    Sheet sheet;
    sheet.items = TypicalScores(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Recalculate(sheet);
        benchmark::DoNotOptimize(sheet.results);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Recalculate)->Arg(50)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The floor the rules leave the report tool: the two in-order sums (the
// total, then the squared deviations), each formed at extended precision
// and stored as a double after every score, over scores already parsed.
std::vector<double> ParsedScores(std::size_t count)
{
    std::mt19937 rng(3);
    std::vector<double> scores(count);
    for (double& x : scores)
        x = rng() % 4 ? static_cast<double>(rng() % 1000) / 10 : static_cast<double>(rng() % 101);
    return scores;
}

void BM_TwoSumsFloor(benchmark::State& state)
{
    const std::vector<double> scores = ParsedScores(10'000'000);
    for (auto _ : state) {
        double total = 0;
        for (double x : scores)
            total = static_cast<double>(static_cast<Extended>(total) + x);
        const double mean = static_cast<double>(static_cast<Extended>(total) / scores.size());
        double squares = 0;
        for (double x : scores) {
            const Extended d = static_cast<Extended>(x) - mean;
            squares = static_cast<double>(static_cast<Extended>(squares) + d * d);
        }
        benchmark::DoNotOptimize(squares);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scores.size()));
}
BENCHMARK(BM_TwoSumsFloor)->Unit(benchmark::kMillisecond);

// The same two passes with everything else of the figures (count, bands,
// highest, lowest), still over parsed scores.
void BM_AccumulatorOverParsed(benchmark::State& state)
{
    const std::vector<double> scores = ParsedScores(10'000'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeFigures([&](auto&& take) {
            for (double x : scores)
                take(x);
        }));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scores.size()));
}
BENCHMARK(BM_AccumulatorOverParsed)->Unit(benchmark::kMillisecond);

// The report tool's own computation, from a score file in the page cache to
// the figures: reading, scanning, parsing and the two passes, over the same
// scores as the floor above written one a line, so the two are compared in
// the same run of the same machine.
void BM_ReportOverFile(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "number_bench_scores.txt").string();
    {
        std::ofstream out(path, std::ios::binary);
        char text[32];
        for (double x : ParsedScores(10'000'000)) {
            const bool whole = x == static_cast<double>(static_cast<long>(x));
            std::snprintf(text, sizeof text, whole ? "%.0f\n" : "%.1f\n", x);
            out << text;
        }
    }
    for (auto _ : state) {
        std::deque<cli::Input> inputs;
        inputs.emplace_back(path);
        cli::Scores scores(inputs, '.');
        benchmark::DoNotOptimize(ComputeFigures(scores));
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 10'000'000);
}
BENCHMARK(BM_ReportOverFile)->Unit(benchmark::kMillisecond);

} // namespace

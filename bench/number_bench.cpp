// Throughput of the number core: parsing, formatting, and Recalculate over
// lists of typical class and school sizes.

#include "sheet/number_text.h"
#include "sheet/sheet.h"

#include <benchmark/benchmark.h>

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

} // namespace

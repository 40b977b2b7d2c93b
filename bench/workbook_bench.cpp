// ReadSheet over one workbook, round after round: the time of each round,
// the lowest and the median, the size of what it gave, and the process's
// peak resident memory. Run it with one round for the memory of a single
// read (bench/workbook_vs_xlsx2csv.sh does both).
// Usage: workbook_bench FILE [ROUNDS] [SHEET]

#include "workbook/workbook.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using tallimer::workbook::Format;

Format FormatOf(const std::string& path)
{
    if (path.ends_with(".ods"))
        return Format::Ods;
    if (path.ends_with(".xls"))
        return Format::Xls;
    return Format::Xlsx;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: workbook_bench FILE [ROUNDS] [SHEET]\n");
        return 64;
    }
    const std::string path = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string sheet = argc > 3 ? argv[3] : "";
    std::vector<double> seconds;
    try {
        for (int round = 0; round < rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            const tallimer::workbook::SheetText text = tallimer::workbook::ReadSheet(path, FormatOf(path), sheet);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (round == 0)
                std::printf("%zu rows, %.1f MiB of CSV text, %zu noted cells\n", text.rows.size(),
                            static_cast<double>(text.csv.size()) / (1 << 20), text.notes.size());
        }
    } catch (const tallimer::workbook::WorkbookError& error) {
        std::fprintf(stderr, "workbook_bench: %s: %s\n", path.c_str(), error.what());
        return 1;
    }
    for (const double s : seconds)
        std::printf("%.3f s\n", s);
    std::sort(seconds.begin(), seconds.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lowest %.3f s, median %.3f s of %d; peak resident memory %.1f MiB\n", seconds.front(),
                seconds[seconds.size() / 2], rounds, static_cast<double>(usage.ru_maxrss) / 1024);
    return 0;
}

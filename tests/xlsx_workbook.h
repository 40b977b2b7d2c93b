#pragma once
// A workbook as openpyxl reads it back (tests/xlsx_read.py, run by Debian's
// Python, for which python3-openpyxl is installed), for tests that check
// what the writer put into the file.

#include "tests/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tallimer {

struct ReadCell {
    std::string type; // openpyxl's data type: "s" text, "n" number, "f" formula
    std::string format;
    bool bold = false;
    std::string value; // a number as Python's repr of its double
};

struct ReadSeries {
    std::string name, categories, values; // what the referenced cells hold, "|" between cells
};

struct ReadChart {
    std::string kind, title, xTitle, yTitle, anchor;
    int seriesCount = 0;
    std::vector<ReadSeries> series;
};

struct ReadSheet {
    std::string name;
    std::string frozenAt;
    std::map<std::string, ReadCell> cells; // by coordinate, "A1"
    std::map<std::string, double> widths;  // by column letter
    std::vector<ReadChart> charts;

    const ReadCell* cell(const std::string& at) const
    {
        const auto it = cells.find(at);
        return it == cells.end() ? nullptr : &it->second;
    }
};

struct ReadWorkbook {
    std::vector<ReadSheet> sheets;
    std::string error; // what the reader said when it could not read the file

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const ReadSheet& sheet : sheets)
            out.push_back(sheet.name);
        return out;
    }
    const ReadSheet* sheet(const std::string& name) const
    {
        for (const ReadSheet& sheet : sheets)
            if (sheet.name == name)
                return &sheet;
        return nullptr;
    }
};

// "A1" for row and column from 0.
inline std::string CellName(std::size_t row, std::size_t column)
{
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(row + 1);
}

namespace xlsx_read_detail {

inline std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            fields.emplace_back();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

} // namespace xlsx_read_detail

inline ReadWorkbook ReadBack(const std::filesystem::path& workbook, const std::filesystem::path& folder)
{
    ProcessOptions options;
    options.folder = folder;
    options.env = {"LANG=C.UTF-8", "PYTHONIOENCODING=utf-8"};
    const Outcome outcome = RunProcess({TALLIMER_PYTHON3, TALLIMER_XLSX_READ, workbook.string()}, options);
    ReadWorkbook book;
    if (outcome.status != 0) {
        book.error = outcome.err;
        return book;
    }
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = xlsx_read_detail::Fields(line);
        if (f[0] == "sheet" && f.size() == 3) {
            ReadSheet& sheet = book.sheets.emplace_back();
            sheet.name = f[1];
            sheet.frozenAt = f[2];
        } else if (f[0] == "cell" && f.size() == 7) {
            book.sheets.back().cells[f[2]] = {f[3], f[4], f[5] == "1", f[6]};
        } else if (f[0] == "width" && f.size() == 4) {
            book.sheets.back().widths[f[2]] = std::stod(f[3]);
        } else if (f[0] == "chart" && f.size() == 8) {
            ReadChart& chart = book.sheets.back().charts.emplace_back();
            chart.kind = f[2];
            chart.title = f[3];
            chart.xTitle = f[4];
            chart.yTitle = f[5];
            chart.seriesCount = std::stoi(f[6]);
            chart.anchor = f[7];
        } else if (f[0] == "series" && f.size() == 5) {
            book.sheets.back().charts.back().series.push_back({f[2], f[3], f[4]});
        } else {
            book.error += "unexpected line from the reader: " + line + "\n";
        }
    }
    return book;
}

} // namespace tallimer

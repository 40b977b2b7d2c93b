// The table scanner against Python's csv module, case by case: the rows,
// the cells and the line each row starts on, or malformed quoting and its
// line, for each text fed whole, cut in two at every offset, and fed a byte
// at a time.

#include "cli/csv_scan.h"
#include "tests/csv_rows.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace tallimer::cli {
namespace {

struct Row {
    std::uint64_t line = 0;
    std::vector<std::string> cells;
};

// An outcome as csv_rows.py prints it, each row cut to its first wanted
// cells: the scanner need not hand out more.
std::string Shown(const std::vector<Row>& rows, std::optional<std::uint64_t> error, std::size_t wanted = SIZE_MAX)
{
    std::string text;
    for (const Row& row : rows)
        text += tests::PythonRow(row.line, row.cells, wanted);
    if (error)
        text += "error at line " + std::to_string(*error) + "\n";
    return text;
}

// What the scanner hands out for the text cut at the given offsets. Each
// piece sits alone in memory with only the promised readable bytes after
// it, and those are quotes, line breaks and delimiters, so that a scan that
// takes meaning from what follows a piece is caught.
std::string Scanned(std::string_view text, std::size_t wanted, const std::vector<std::size_t>& cuts)
{
    CsvScanner scanner(',', wanted);
    std::vector<Row> rows;
    const auto take = [&](const std::vector<std::string_view>& cells, std::uint64_t line) {
        rows.push_back({line, {cells.begin(), cells.end()}});
    };
    bool ok = true;
    std::size_t from = 0;
    for (std::size_t i = 0; ok && i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
        std::string piece(text.substr(from, to - from));
        for (std::size_t k = 0; k < CsvScanner::kReadable; ++k)
            piece += "\"\n\r,"[k % 4];
        ok = scanner.Feed(std::string_view(piece).substr(0, to - from), take);
        from = to;
    }
    ok = ok && scanner.Finish(take);
    return Shown(rows, ok ? std::nullopt : std::optional<std::uint64_t>(scanner.line()), wanted);
}

struct CsvCase {
    const char* what;
    std::string text;
    std::vector<Row> rows;
    std::optional<std::uint64_t> error = std::nullopt; // the line of malformed quoting
};

using CsvScanTest = FolderTest;

TEST_F(CsvScanTest, RowsAreThoseOfPythonsCsvModule)
{
    // Each text with its rows, and the line of malformed quoting if any.
    // Python's strict reader must give the same; where its rules and ours
    // part (a quote inside an unquoted cell is text to it; a quote never
    // closed it names by the last line read, we by the line the cell
    // starts on), the case is left to the fuzz harness's reference.
    const CsvCase cases[] = {
        {"LF rows after blank lines", "a,b\n\nc,d\n\n\ne,f\n", {{1, {"a", "b"}}, {3, {"c", "d"}}, {6, {"e", "f"}}}},
        {"a CR LF blank line", "a,b\r\n\r\nc,d\r\n", {{1, {"a", "b"}}, {3, {"c", "d"}}}},
        {"CR LF rows after blank lines", "a,b\r\nc,d\r\n\r\n\r\ne,f\r\ng,h",
         {{1, {"a", "b"}}, {2, {"c", "d"}}, {5, {"e", "f"}}, {6, {"g", "h"}}}},
        {"blank lines first", "\n\r\n a,b \n", {{3, {" a", "b "}}}},
        {"a quoted last cell without a line end", "a,\"b\"", {{1, {"a", "b"}}}},
        {"quoted last cells with LF", "a,\"b\"\nc,\"\"\n", {{1, {"a", "b"}}, {2, {"c", ""}}}},
        {"quoted last cells in CR LF", "a,\"b\"\r\n\"c\",\"d\"\r\n\r\ne,f\r\n",
         {{1, {"a", "b"}}, {2, {"c", "d"}}, {4, {"e", "f"}}}},
        {"doubled quotes", "\"四\"\"班\",85\n\"\"\"\",\"a\"\"\"\"b\"\n",
         {{1, {"四\"班", "85"}}, {2, {"\"", "a\"\"b"}}}},
        {"quoted line breaks", "\"张\n三\",1\n\"李\r\n四\",2\r\nx,\"\n\n\"\ny,3\n",
         {{1, {"张\n三", "1"}}, {3, {"李\r\n四", "2"}}, {5, {"x", "\n\n"}}, {8, {"y", "3"}}}},
        {"empty cells", ",\n\"\"\n", {{1, {"", ""}}, {2, {""}}}},
        {"only blank lines", "\n\r\n\n", {}},
        {"text after a closing quote", "a,b\n\"c\"d,e\n", {{1, {"a", "b"}}}, 2},
        {"text after a closing quote past line breaks", "x\n\"a\nb\"c\n", {{1, {"x"}}}, 3},
        {"a quote not closed", "a,b\nc,\"d\n", {{1, {"a", "b"}}}, 2},
    };

    // Python's reading of every case, in one run.
    std::vector<std::string> args = {TALLIMER_PYTHON3, TALLIMER_CSV_ROWS};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        args.push_back("case" + std::to_string(i) + ".csv");
        Write(args.back(), cases[i].text);
    }
    ProcessOptions options;
    options.folder = dir_;
    for (char** variable = environ; *variable; ++variable)
        options.env.emplace_back(*variable);
    const Outcome python = RunProcess(args, options);
    ASSERT_EQ(python.status, 0) << python.err;
    std::vector<std::string> read;
    for (std::size_t at = 0, end; (end = python.out.find("end\n", at)) != std::string::npos; at = end + 4)
        read.push_back(python.out.substr(at, end - at));
    ASSERT_EQ(read.size(), std::size(cases)) << python.out;

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CsvCase& c = cases[i];
        EXPECT_EQ(read[i], Shown(c.rows, c.error)) << c.what << ": Python's csv module";
        for (const std::size_t wanted : {std::size_t{1}, std::size_t{2}, SIZE_MAX}) {
            const std::string expected = Shown(c.rows, c.error, wanted);
            std::vector<std::vector<std::size_t>> cuttings = {{}, {}};
            for (std::size_t at = 1; at < c.text.size(); ++at)
                cuttings.back().push_back(at); // a byte at a time
            for (std::size_t at = 0; at <= c.text.size(); ++at)
                cuttings.push_back({at});
            for (const std::vector<std::size_t>& cuts : cuttings) {
                const std::string got = Scanned(c.text, wanted, cuts);
                if (got != expected) {
                    ADD_FAILURE() << c.what << ", cells wanted: "
                                  << (wanted == SIZE_MAX ? std::string("all") : std::to_string(wanted)) << ", "
                                  << (cuts.size() == 1 ? "cut at " + std::to_string(cuts[0])
                                      : cuts.empty()   ? std::string("whole")
                                                       : std::string("a byte at a time"))
                                  << ":\n" << got << "instead of\n" << expected;
                    break; // one cutting is enough to show it
                }
            }
        }
    }
}

} // namespace
} // namespace tallimer::cli

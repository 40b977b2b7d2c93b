// The workbook readers over workbooks that spreadsheet programs and
// libraries wrote: the fixtures in tests/fixtures/workbook, made by
// make_fixtures.py there (see its README). Each sheet's CSV text is read
// back by Python's csv module, so that its quoting is checked by a reader
// that shares nothing with the writer; the row map and the notes are
// checked beside it. Damaged and hostile workbooks are made here from the
// fixtures: cut short, or with one part rewritten through libzip.

#include "tests/csv_rows.h"
#include "tests/folder_test.h"
#include "tests/process.h"
#include "tests/zip_part.h"
#include "workbook/biff_sheet.h"
#include "workbook/cell_reference.h"
#include "workbook/compound_file.h"
#include "workbook/csv_cells.h"
#include "workbook/number_format.h"
#include "workbook/range_summary.h"
#include "workbook/sheet_request.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/spreadsheet_ml.h"
#include "workbook/workbook.h"
#include "workbook/workbook_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tallimer::workbook {
namespace {

using ::testing::HasSubstr;

std::string Fixture(const std::string& name)
{
    std::string path = TALLIMER_WORKBOOK_FIXTURES;
    path += '/';
    path += name;
    return path;
}

const char* Extension(Format format)
{
    switch (format) {
    case Format::Xlsx: return "xlsx";
    case Format::Ods: return "ods";
    case Format::Xls: return "xls";
    case Format::Html: return "html";
    case Format::SpreadsheetMl: return "xml";
    }
    return "";
}

std::string FixtureFor(const std::string& stem, Format format)
{
    std::string name = stem;
    name += '.';
    name += Extension(format);
    return Fixture(name);
}

// A row as the test expects it: the line of the CSV text it starts on,
// its row in the sheet and its cells.
struct Row {
    std::uint64_t line;
    std::uint32_t sheetRow;
    std::vector<std::string> cells;
};

// The rows as csv_rows.py prints them.
std::string Shown(const std::vector<Row>& rows)
{
    std::string text;
    for (const Row& row : rows)
        text += tests::PythonRow(row.line, row.cells);
    return text + "end\n";
}

std::string RowMap(const std::vector<Row>& rows)
{
    std::string text;
    for (const Row& row : rows) {
        text += std::to_string(row.line);
        text += "->";
        text += std::to_string(row.sheetRow);
        text += ' ';
    }
    return text;
}

std::string RowMap(const SheetText& sheet)
{
    std::string text;
    for (const SheetText::Row& row : sheet.rows) {
        text += std::to_string(row.line);
        text += "->";
        text += std::to_string(row.sheetRow);
        text += ' ';
    }
    return text;
}

const char* NoteName(CellNote note)
{
    switch (note) {
    case CellNote::Date: return "Date";
    case CellNote::Boolean: return "Boolean";
    case CellNote::Error: return "Error";
    case CellNote::MergedCopy: return "MergedCopy";
    case CellNote::Uncalculated: return "Uncalculated";
    case CellNote::Percent: return "Percent";
    case CellNote::RangeSummary: return "RangeSummary";
    }
    return "?";
}

// "B1 MergedCopy, E5 Boolean"
std::string Notes(const SheetText& sheet)
{
    std::string text;
    for (const NotedCell& cell : sheet.notes) {
        if (!text.empty())
            text += ", ";
        text += CellName({cell.row, cell.column});
        text += ' ';
        text += NoteName(cell.note);
    }
    return text;
}

const std::string kTitle = "初二(3)年级期末成绩";

// Sheet 成绩 of school.xlsx, school.ods and school.xls: the title merged
// across the top, the class merged down over its rows, a formula (=D3+1),
// TRUE, a date and #DIV/0! in the scores, a score typed as text, an empty
// row 7, a name with a comma, quotes and a line break, rich text (钱七,
// 欧阳  娜娜 with two spaces), and the 平均分 row of formulas with no class.
const std::vector<Row> kSchool = {
    {1, 1, {kTitle, kTitle, kTitle, kTitle, kTitle, kTitle}},
    {2, 2, {"学号", "姓名", "班级", "语文", "数学", "英语"}},
    {3, 3, {"2023001", "张三", "一班", "85", "92.5", "78"}},
    {4, 4, {"2023002", "李四", "一班", "90", "86", "88"}},
    {5, 5, {"2023003", "王\"小\",五\n二", "一班", "76.5", "TRUE", "2024-01-15"}},
    {7, 6, {"2023004", "赵六", "一班", "100", "#DIV/0!", "59.5"}},
    {8, 8, {"2023005", "钱七", "二班", "66", "70", "缺考"}},
    {9, 9, {"2023006", "欧阳  娜娜", "二班", "88", "79.5", "92"}},
    {10, 10, {"", "平均分", "", "84.25", "82", "76.5"}},
};
const std::string kSchoolNotes = "B1 MergedCopy, C1 MergedCopy, D1 MergedCopy, E1 MergedCopy, F1 MergedCopy, "
                                 "C4 MergedCopy, C5 MergedCopy, E5 Boolean, F5 Date, C6 MergedCopy, E6 Error, "
                                 "C9 MergedCopy, D10 RangeSummary, E10 RangeSummary";
// Sheet 补考 of all three: it starts at column B; a date with a time, a
// time alone, a tab in a cell, a formula whose result is a date.
const std::vector<Row> kMakeup = {
    {1, 1, {"", "学号", "姓名", "数学", "考试时间", "备注", "补考日期"}},
    {2, 2, {"", "2023003", "王小五", "61", "2024-02-20T08:30:00", "", "2024-02-20"}},
    {3, 3, {"", "2023004", "赵六", "", "14:00:00", "迟到\t10分钟"}},
};
const std::string kMakeupNotes = "E2 Date, G2 Date, E3 Date";

class WorkbookTest : public FolderTest {
protected:
    // What Python's csv module reads from the sheet's CSV text, as
    // csv_rows.py prints it.
    std::string PythonRows(const SheetText& sheet)
    {
        const std::filesystem::path file = Write("sheet.csv", sheet.csv);
        ProcessOptions options;
        options.folder = dir_;
        for (char** variable = environ; *variable; ++variable)
            options.env.emplace_back(*variable);
        const Outcome python = RunProcess({TALLIMER_PYTHON3, TALLIMER_CSV_ROWS, file.string()}, options);
        EXPECT_EQ(python.status, 0) << python.err;
        return python.out;
    }

    void ExpectSheet(const SheetText& sheet, const std::string& name, const std::vector<Row>& rows,
                     const std::string& notes, const std::string& what)
    {
        EXPECT_EQ(sheet.sheet, name) << what;
        EXPECT_EQ(PythonRows(sheet), Shown(rows)) << what << ":\n" << sheet.csv;
        EXPECT_EQ(RowMap(sheet), RowMap(rows)) << what;
        EXPECT_EQ(Notes(sheet), notes) << what;
    }

    // A copy of the fixture with its part rewritten: each find replaced by
    // its replacement wherever it stands; each must stand somewhere.
    std::string Rewritten(const std::string& fixture, const std::string& part,
                          const std::vector<std::pair<std::string, std::string>>& edits)
    {
        return Rewritten(fixture, part, [&](std::string& text) {
            for (const auto& [find, replacement] : edits) {
                EXPECT_NE(text.find(find), std::string::npos) << find << " is not in " << part;
                for (std::size_t at = 0; (at = text.find(find, at)) != std::string::npos; at += replacement.size())
                    text.replace(at, find.size(), replacement);
            }
        });
    }

    // A copy of the fixture with its part's text given to rewrite.
    std::string Rewritten(const std::string& fixture, const std::string& part,
                          const std::function<void(std::string&)>& rewrite)
    {
        const std::filesystem::path copy =
            dir_ / (std::to_string(++copies_) + "-" + std::filesystem::path(fixture).filename().string());
        std::filesystem::copy_file(fixture, copy);
        tests::RewritePart(copy, part, rewrite);
        return copy;
    }

    // The sheet as the report tool reads it: through the workbook module.
    SheetText ReadAsTheTool(const std::string& path, Format format, const std::string& sheet = "")
    {
        UseModuleForTests(TALLIMER_WORKBOOK_MODULE_FILE);
        return LoadSheet(path, format, sheet);
    }

    void TearDown() override
    {
        UseModuleForTests("");
        FolderTest::TearDown();
    }

    // A copy of the fixture cut to its first half.
    std::string Truncated(const std::string& fixture)
    {
        const std::string bytes = Read(fixture);
        std::string name = "cut-";
        name += std::filesystem::path(fixture).filename().string();
        return Write(name, bytes.substr(0, bytes.size() / 2));
    }

    int copies_ = 0;
};

const Format kFormats[] = {Format::Xlsx, Format::Ods, Format::Xls};

TEST_F(WorkbookTest, SchoolSheetInEachFormat)
{
    for (const Format format : kFormats)
        ExpectSheet(ReadSheet(FixtureFor("school", format), format, ""), "成绩", kSchool, kSchoolNotes,
                    FixtureFor("school", format));
}

TEST_F(WorkbookTest, SheetsChosenByNameAndNumber)
{
    for (const Format format : kFormats) {
        const std::string path = FixtureFor("school", format);
        for (const std::string request : {"补考", "2"})
            ExpectSheet(ReadSheet(path, format, request), "补考", kMakeup, kMakeupNotes, path + " " + request);
        EXPECT_EQ(ReadSheet(path, format, "1").sheet, "成绩") << path;
    }
    // A sheet's name comes before another's number: sheets "2", "1", 成绩.
    for (const Format format : kFormats) {
        const std::string path = FixtureFor("numbered", format);
        for (const auto& [request, name] : std::vector<std::pair<std::string, std::string>>{
                 {"", "2"}, {"1", "1"}, {"2", "2"}, {"3", "成绩"}, {"成绩", "成绩"}}) {
            const SheetText sheet = ReadSheet(path, format, request);
            EXPECT_EQ(sheet.sheet, name) << path << " " << request;
            EXPECT_EQ(sheet.csv, name + "\n") << path << " " << request;
        }
    }
}

TEST_F(WorkbookTest, NoSuchSheetNamesTheSheetsThereAre)
{
    for (const Format format : kFormats) {
        const std::string path = FixtureFor("school", format);
        for (const std::string request : {"3", "0", "期中", "成绩 "}) {
            try {
                ReadSheet(path, format, request);
                ADD_FAILURE() << path << " " << request << ": no error";
            } catch (const WorkbookError& error) {
                EXPECT_EQ(error.kind(), WorkbookError::Kind::NoSheet) << path << " " << request;
                EXPECT_THAT(error.what(), HasSubstr("(\"成绩\", \"补考\") or give its number, from 1 to 2"));
                EXPECT_THAT(error.what(), HasSubstr(request)) << path;
            }
        }
    }
}

// Whether two texts of a cell are one number to Excel's 15 significant
// digits: LibreOffice writes a calculated number into .xlsx and .ods so
// rounded (111.9), while .xls keeps the double itself, whose shortest
// text may be longer (111.89999999999999).
bool SameNumber(std::string_view a, std::string_view b)
{
    double x = 0;
    double y = 0;
    if (std::from_chars(a.data(), a.data() + a.size(), x).ptr != a.data() + a.size() ||
        std::from_chars(b.data(), b.data() + b.size(), y).ptr != b.data() + b.size())
        return false;
    char shortX[32];
    char shortY[32];
    std::snprintf(shortX, sizeof shortX, "%.15g", x);
    std::snprintf(shortY, sizeof shortY, "%.15g", y);
    return std::string_view(shortX) == shortY;
}

// The cells of each row, split by the writer's own splitter.
std::vector<std::vector<std::string>> CellsOf(const SheetText& sheet)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string_view> cells;
    std::string scratch;
    std::size_t start = 0;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        // A row ends at the first line end outside quotes.
        std::size_t stop = start;
        for (bool quoted = false; stop < sheet.csv.size() && (quoted || sheet.csv[stop] != '\n'); ++stop)
            quoted ^= sheet.csv[stop] == '"';
        const std::string_view text = std::string_view(sheet.csv).substr(start, stop - start);
        scratch.reserve(text.size());
        SplitCsvRow(text, cells, scratch);
        rows.emplace_back(cells.begin(), cells.end());
        start = stop + 1;
    }
    return rows;
}

TEST_F(WorkbookTest, ThreeFormatsOfOneWorkbookGiveOneText)
{
    // The .xls's formula results, Booleans, errors and merged ranges come
    // from its records, as every cell of it does.
    for (const auto& [stem, sheet] : std::vector<std::pair<std::string, std::string>>{
             {"school", "成绩"}, {"school", "补考"}, {"exam", ""}}) {
        const std::string what = stem + " " + sheet;
        const SheetText xlsx = ReadSheet(FixtureFor(stem, Format::Xlsx), Format::Xlsx, sheet);
        const SheetText ods = ReadSheet(FixtureFor(stem, Format::Ods), Format::Ods, sheet);
        const SheetText xls = ReadSheet(FixtureFor(stem, Format::Xls), Format::Xls, sheet);
        EXPECT_EQ(ods.csv, xlsx.csv) << what;
        EXPECT_EQ(RowMap(ods), RowMap(xlsx)) << what;
        EXPECT_EQ(Notes(ods), Notes(xlsx)) << what;
        EXPECT_EQ(RowMap(xls), RowMap(xlsx)) << what;
        EXPECT_EQ(Notes(xls), Notes(xlsx)) << what;
        const auto xlsRows = CellsOf(xls);
        const auto xlsxRows = CellsOf(xlsx);
        ASSERT_EQ(xlsRows.size(), xlsxRows.size()) << what;
        for (std::size_t i = 0; i < xlsRows.size(); ++i) {
            ASSERT_EQ(xlsRows[i].size(), xlsxRows[i].size()) << what << " row " << xlsx.rows[i].sheetRow;
            for (std::size_t j = 0; j < xlsRows[i].size(); ++j)
                EXPECT_TRUE(xlsRows[i][j] == xlsxRows[i][j] || SameNumber(xlsRows[i][j], xlsxRows[i][j]))
                    << what << " " << CellName({xlsx.rows[i].sheetRow, j}) << ": " << xlsRows[i][j] << " against "
                    << xlsxRows[i][j];
        }
    }
    // The school sheets hold no calculated fraction: all three agree to the
    // byte.
    for (const std::string sheet : {"成绩", "补考"})
        EXPECT_EQ(ReadSheet(Fixture("school.xls"), Format::Xls, sheet).csv,
                  ReadSheet(Fixture("school.xlsx"), Format::Xlsx, sheet).csv)
            << sheet;
}

TEST_F(WorkbookTest, DatesOfBothDateSystemsAndFormatsThatAreNoDates)
{
    struct DateCase {
        std::string file;
        std::vector<Row> rows;
        std::string notes;
    };
    const DateCase cases[] = {
        {"dates.xlsx",
         {{1, 1, {"date", "1900-01-15"}},
          {2, 2, {"date", "1900-02-28"}},
          {3, 3, {"date", "1900-03-01"}},
          {4, 4, {"chinese", "2024-01-15"}},
          {5, 5, {"datetime", "2024-02-20T08:30:15"}},
          {6, 6, {"time", "14:00:00"}},
          {7, 7, {"score", "85.5"}},
          {8, 8, {"red", "59.25"}},
          {9, 9, {"accounting", "1234.5"}},
          {10, 10, {"percent", "0.875"}},
          {11, 11, {"escaped", "7"}},
          {12, 12, {"date", "1900-02-29"}},
          // Built-in formats 27 to 36, Excel's Chinese dates, named by
          // number alone.
          {13, 13, {"builtin27", "2024-01-01"}},
          {14, 14, {"builtin31", "2024-01-01"}},
          {15, 15, {"builtin36", "2024-01-01"}}},
         "B1 Date, B2 Date, B3 Date, B4 Date, B5 Date, B6 Date, B10 Percent, B12 Date, B13 Date, B14 Date, B15 Date"},
        {"dates1904.xlsx",
         {{1, 1, {"date", "-1446"}},
          {2, 2, {"chinese", "2024-01-15"}},
          {3, 3, {"datetime", "2024-02-20T08:30:15"}},
          {4, 4, {"time", "14:00:00"}}},
         "B2 Date, B3 Date, B4 Date"},
    };
    for (const DateCase& c : cases)
        ExpectSheet(ReadSheet(Fixture(c.file), Format::Xlsx, ""), "日期", c.rows, c.notes, c.file);
}

TEST_F(WorkbookTest, InlineStringsIsoDatesAndTheLastCellOfTheGrid)
{
    // openpyxl's file: inline strings, a date as ISO text, Booleans, a
    // formula it stores without a result (its formula, noted), and
    // XFD1048576.
    std::vector<std::string> last(16384);
    last.back() = "末";
    const std::vector<Row> rows = {
        {1, 1, {"学号", "姓名", "数学", "日期", "及格"}},
        {2, 2, {"2023001", "张三", "59.5", "2024-01-15", "FALSE"}},
        {3, 3, {"2023002", "李四", "=C2+1", "", "TRUE"}},
        {4, 1048576, last},
    };
    ExpectSheet(ReadSheet(Fixture("inline.xlsx"), Format::Xlsx, ""), "名单", rows, "D2 Date, E2 Boolean, C3 Uncalculated, E3 Boolean",
                "inline.xlsx");
}

// Formulas whose value was never computed, and numbers shown as
// percentages, are noted for the table reader to refuse; a formula a
// spreadsheet program computed and saved reads as its value, unnoted.
TEST_F(WorkbookTest, UncalculatedFormulasAndPercentagesAreNoted)
{
    const auto rows = [](const std::string& c3, const std::vector<std::string>& totals) {
        return std::vector<Row>{{1, 1, {"学号", "姓名", "班级", "平时", "期末", "总评"}},
                                {2, 2, {"2023001", "张三", "一班", "80", "90", totals[0]}},
                                {3, 3, {"2023002", "李四", c3, "70", "65", totals[1]}},
                                {4, 4, {"2023003", "王五", "二班", "95", "88", totals[2]}},
                                {5, 5, {"2023004", "赵六", "二班", "60", "71", totals[3]}}};
    };
    const std::vector<std::string> computed = {"87", "66.5", "90.1", "67.7"};
    const std::vector<Row> calculated = rows("一班", computed);
    const std::string allFive = "F2 Uncalculated, C3 Uncalculated, F3 Uncalculated, F4 Uncalculated, F5 Uncalculated";
    const std::string odsTotal = R"x(<table:table-cell table:formula="of:=ROUND([.D2]*0.3+[.E2]*0.7;1)")x";
    std::vector<Row> blankResult = calculated;
    blankResult.push_back({6, 6, {"2023005", "孙七", "二班", "75"}});
    std::vector<Row> textEmpty = calculated;
    textEmpty[2].cells = {"2023002", "李四", "", "70", "65", "66.5"};
    std::vector<Row> odsUnsaved = calculated;
    odsUnsaved[1].cells[5] = "of:=ROUND([.D2]*0.3+[.E2]*0.7;1)";
    std::vector<Row> xlsxNoValue = calculated;
    xlsxNoValue[1].cells[5] = "=ROUND(D2*0.3+E2*0.7,1)";
    const std::vector<Row> percent = {{1, 1, {"学号", "姓名", "班级", "数学"}},
                                      {2, 2, {"2023001", "张三", "一班", "0.85"}},
                                      {3, 3, {"2023002", "李四", "一班", "92"}},
                                      {4, 4, {"2023003", "王五", "二班", "0.905"}},
                                      {5, 5, {"2023004", "赵六", "二班", "1"}}};
    const struct {
        const char* what;
        std::string path;
        Format format;
        std::vector<Row> rows;
        std::string notes;
    } cases[] = {
        // openpyxl stores no value; xlsxwriter stores 0 and asks for a
        // recalculation on opening.
        {"openpyxl", Fixture("formulas_unsaved.xlsx"), Format::Xlsx,
         rows("=C2", {"=ROUND(D2*0.3+E2*0.7,1)", "=ROUND(D3*0.3+E3*0.7,1)", "=ROUND(D4*0.3+E4*0.7,1)",
                      "=ROUND(D5*0.3+E5*0.7,1)"}),
         allFive},
        {"xlsxwriter", Fixture("formulas_stale.xlsx"), Format::Xlsx, rows("0", {"0", "0", "0", "0"}), allFive},
        {"LibreOffice .xlsx", Fixture("formulas.xlsx"), Format::Xlsx, calculated, ""},
        {"LibreOffice .ods", Fixture("formulas.ods"), Format::Ods, calculated, ""},
        {"LibreOffice .xls", Fixture("formulas.xls"), Format::Xls, calculated, ""},
        // xlwt stores an empty text as each result, Spreadsheet::WriteExcel
        // 0 flagged to be calculated on opening; neither stamps the
        // workbook as calculated.
        {"xlwt", Fixture("formulas_xlwt.xls"), Format::Xls, rows("=", {"=", "=", "=", "="}), allFive},
        {"Spreadsheet::WriteExcel", Fixture("formulas_write_excel.xls"), Format::Xls, rows("0", {"0", "0", "0", "0"}),
         allFive},
        // LibreOffice's empty text result of =IF(E6="","",…), in a workbook
        // it calculated, is the student's blank.
        {"LibreOffice .xls formula of empty text", Fixture("formulas_blank.xls"), Format::Xls, blankResult, ""},
        // A text formula's empty value is its result, not a value missing.
        {".xlsx text formula of empty text",
         Rewritten(Fixture("formulas.xlsx"), "xl/worksheets/sheet1.xml", {{"<v>一班</v></c><c r=\"D3\"", "<v></v></c><c r=\"D3\""}}),
         Format::Xlsx, textEmpty, ""},
        {".xlsx number formula without <v>",
         Rewritten(Fixture("formulas.xlsx"), "xl/worksheets/sheet1.xml", {{"<v>87</v>", ""}}), Format::Xlsx,
         xlsxNoValue, "F2 Uncalculated"},
        {".xlsx whose formulas are to be computed on opening",
         Rewritten(Fixture("formulas.xlsx"), "xl/workbook.xml", {{"<calcPr ", "<calcPr fullCalcOnLoad=\"1\" "}}),
         Format::Xlsx, calculated, "F2 Uncalculated, C3 Uncalculated, F3 Uncalculated, F4 Uncalculated, F5 Uncalculated"},
        {".ods text formula of empty text",
         Rewritten(Fixture("formulas.ods"), "content.xml",
                   {{R"(office:string-value="一班" calcext:value-type="string"><text:p>一班</text:p>)",
                     R"(office:string-value="" calcext:value-type="string"><text:p/>)"}}),
         Format::Ods, textEmpty, ""},
        {".ods formula without a value",
         Rewritten(Fixture("formulas.ods"), "content.xml",
                   {{odsTotal + R"( office:value-type="float" office:value="87" calcext:value-type="float">)",
                     odsTotal + ">"}}),
         Format::Ods, odsUnsaved, "F2 Uncalculated"},
        {".ods number formula with its type and no value",
         Rewritten(Fixture("formulas.ods"), "content.xml",
                   {{odsTotal + R"( office:value-type="float" office:value="87")", odsTotal + R"( office:value-type="float")"}}),
         Format::Ods, odsUnsaved, "F2 Uncalculated"},
        // Built-in format 9 (0%) and the workbook's own 0.0%; 1, a whole
        // number, in an RK record of the .xls.
        {"xlsxwriter percentages", Fixture("percent.xlsx"), Format::Xlsx, percent, "D2 Percent, D4 Percent, D5 Percent"},
        {"LibreOffice .ods percentages", Fixture("percent.ods"), Format::Ods, percent, "D2 Percent, D4 Percent, D5 Percent"},
        {"LibreOffice .xls percentages", Fixture("percent.xls"), Format::Xls, percent, "D2 Percent, D4 Percent, D5 Percent"},
    };
    for (const auto& c : cases)
        ExpectSheet(ReadSheet(c.path, c.format, ""), "成绩", c.rows, c.notes, c.what);
}

// A date or time is any format that shows one of its symbols, or an
// elapsed time in brackets; the same letters quoted, escaped, padded with or
// in a colour's bracket are none.
TEST(NumberFormatTest, DatesAreTheFormatsThatShowADatePart)
{
    const std::pair<const char*, bool> codes[] = {
        {"yyyy", true},      {"m/d", true},          {"dd", true},          {"hh:mm", true},   {"ss.0", true},
        {"[h]", true},       {"[mm]:ss", true},      {"0.0\"d\"", false}, {"0\\d", false}, {"0_d", false},
        {"0*s", false},      {"[Red]0", false},      {"[hm]0", false},      {"General", false}, {"0.0\"y", false},
    };
    for (const auto& [code, date] : codes)
        EXPECT_EQ(IsDateFormatCode(code), date) << code;
}

TEST(NumberFormatTest, PercentagesAreTheFormatsThatShowASign)
{
    const std::pair<const char*, bool> codes[] = {
        {"0%", true},         {"0.0%", true},     {"#,##0.00%;[Red]-0.00%", true}, {"0.0\"分\"%", true},
        {"0\"%\"", false},    {"0\\%", false},    {"0_%", false},                  {"0*%", false},
        {"[$%-804]0", false}, {"General", false}, {"0.0\"%", false},
    };
    for (const auto& [code, percent] : codes)
        EXPECT_EQ(IsPercentFormatCode(code), percent) << code;
    EXPECT_TRUE(IsBuiltInPercentFormat(9));
    EXPECT_TRUE(IsBuiltInPercentFormat(10));
    EXPECT_FALSE(IsBuiltInPercentFormat(8));
    EXPECT_FALSE(IsBuiltInPercentFormat(11));
}

// A percentage is said to the decimals its format shows: those after the
// point of the first section, outside quotes, brackets and escapes.
TEST(NumberFormatTest, APercentageFormatShowsItsDecimals)
{
    const std::pair<const char*, int> codes[] = {
        {"0%", 0},
        {"0.0%", 1},
        {"0.00%", 2},
        {"#,##0.00%;[Red]-0.000%", 2}, // the negative section's are not the first's
        {"0.0#%", 2},
        {"0.??%", 2},
        {"0.0\"0.000\"%", 1}, // quoted digits are text
        {"[$-804]0.0%", 1},
        {"0\\.00%", 0}, // an escaped point is text, and no decimals follow it
        {"0.%", 0},
        {"0.0000000000000000000000000000000000000000%", 30}, // as many as Excel shows
    };
    for (const auto& [code, decimals] : codes)
        EXPECT_EQ(PercentDecimals(code), decimals) << code;
    EXPECT_EQ(BuiltInPercentDecimals(9), 0);
    EXPECT_EQ(BuiltInPercentDecimals(10), 2);
    // As an .ods cell's paragraph shows it.
    const std::pair<const char*, int> shown[] = {
        {"86%", 0}, {"85.5%", 1}, {"90.00%", 2}, {"90,5 %", 1}, {"-0.5%", 1}, {"", 0}, {"%", 0}, {".5", 0}, {"12.%", 0},
    };
    for (const auto& [text, decimals] : shown)
        EXPECT_EQ(ShownPercentDecimals(text), decimals) << text;
}

// Each reader notes a percentage with its format's decimals: xlsxwriter's
// 0% (built-in 9), 0.0% (its own) and 0.00% (built-in 10), and
// LibreOffice's conversions (the .ods's paragraph shows each so).
TEST_F(WorkbookTest, PercentagesAreNotedWithTheirDecimals)
{
    for (const auto& [file, format] : {std::pair{"percent_shown.xlsx", Format::Xlsx},
                                       std::pair{"percent_shown.ods", Format::Ods},
                                       std::pair{"percent_shown.xls", Format::Xls}}) {
        std::string decimals;
        for (const NotedCell& cell : ReadSheet(Fixture(file), format, "").notes)
            if (cell.note == CellNote::Percent)
                decimals += CellName({cell.row, cell.column}) + " " + std::to_string(cell.decimals) + ", ";
        EXPECT_EQ(decimals, "D2 0, D3 1, D4 0, D5 0, D6 2, ") << file;
    }
    std::string decimals;
    for (const NotedCell& cell : ReadSheet(Fixture("excel2003.xml"), Format::SpreadsheetMl, "").notes)
        if (cell.note == CellNote::Percent)
            decimals += CellName({cell.row, cell.column}) + " " + std::to_string(cell.decimals) + ", ";
    EXPECT_EQ(decimals, "F3 2, F4 1, ") << "Excel 2003 XML: Percent is 0.00%";
}

// The error reading the workbook gives: its kind, and a message of one
// line that holds each of parts.
void ExpectError(const std::string& path, Format format, WorkbookError::Kind kind,
                 const std::vector<std::string>& parts, const std::string& what)
{
    try {
        ReadSheet(path, format, "");
        ADD_FAILURE() << what << ": no error";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.kind(), kind) << what << ": " << error.what();
        for (const std::string& part : parts)
            EXPECT_THAT(error.what(), HasSubstr(part)) << what;
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << what;
    }
}

TEST_F(WorkbookTest, DamagedWorkbooksSayWhatToDo)
{
    const std::string advice = "; open it in a spreadsheet program and save it again";
    for (const Format format : kFormats)
        ExpectError(Truncated(FixtureFor("school", format)), format, WorkbookError::Kind::Damaged,
                    {"the workbook is damaged: ", advice}, std::string("cut ") + Extension(format));
    // Parts whose XML ends early, in a sound archive.
    ExpectError(Rewritten(Fixture("school.xlsx"), "xl/worksheets/sheet1.xml", {{"</sheetData>", "</sheetData"}}),
                Format::Xlsx, WorkbookError::Kind::Damaged,
                {"the workbook's part xl/worksheets/sheet1.xml is damaged: its XML has a character out of place",
                 advice},
                "a cut sheet part");
    ExpectError(Rewritten(Fixture("school.ods"), "content.xml", {{"</table:table-row>", ""}}), Format::Ods,
                WorkbookError::Kind::Damaged, {"the workbook's part content.xml is damaged: its XML has an end tag that does not match its start tag",
                 advice},
                "a row never closed");
    ExpectError(Rewritten(Fixture("school.xlsx"), "xl/workbook.xml",
                          {{"?>", "?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">]>"}}),
                Format::Xlsx, WorkbookError::Kind::Damaged, {"it holds a document type declaration"},
                "a document type");
    // Workbooks of another kind than the caller was told.
    ExpectError(Fixture("school.xls"), Format::Xlsx, WorkbookError::Kind::Damaged,
                {"the file is no .xlsx workbook but an Excel 97-2003 one, or one protected by a password"},
                "an .xls read as .xlsx");
    ExpectError(Fixture("school.xls"), Format::Ods, WorkbookError::Kind::Damaged,
                {"the file is no .ods workbook but an Excel 97-2003 one"}, "an .xls read as .ods");
    for (const char* name : {"school.xlsx", "school.ods"})
        ExpectError(Fixture(name), Format::Xls, WorkbookError::Kind::Damaged,
                    {"the file is no Excel 97-2003 workbook but an .xlsx or .ods one"}, std::string(name) + " as .xls");
    ExpectError(Fixture("school.ods"), Format::Xlsx, WorkbookError::Kind::Damaged,
                {"the workbook is damaged: it has no part xl/workbook.xml", advice}, "an .ods read as .xlsx");
    ExpectError(Fixture("no-such-workbook.xlsx"), Format::Xlsx, WorkbookError::Kind::Unreadable,
                {"No such file or directory"}, "a missing file");
    ExpectError(dir_, Format::Ods, WorkbookError::Kind::Unreadable, {"Is a directory"}, "a folder");
}

TEST_F(WorkbookTest, HostileWorkbooksAreRefusedBeforeTheyAreRead)
{
    const std::string sheet = "xl/worksheets/sheet1.xml";
    const std::string merges = "<mergeCells count=\"3\"><mergeCell ref=\"A1:F1\"/><mergeCell ref=\"C3:C6\"/>"
                               "<mergeCell ref=\"C8:C9\"/></mergeCells>";
    struct Hostile {
        std::string what;
        std::string fixture;
        std::string part;
        std::vector<std::pair<std::string, std::string>> edits;
        WorkbookError::Kind kind;
        std::string message;
    };
    const Hostile cases[] = {
        {"a row past the grid's last", "school.xlsx", sheet,
         {{"</sheetData>",
           "<row r=\"1048577\"><c r=\"A1048577\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData>"}},
         WorkbookError::Kind::Unreadable, "a cell past its last possible row, 1048576"},
        {"a column past the grid's last", "school.xlsx", sheet,
         {{"</sheetData>", "<row r=\"11\"><c r=\"XFE11\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData>"}},
         WorkbookError::Kind::Unreadable, "a cell past its last possible column, XFD"},
        {"the title merged over the whole grid", "school.xlsx", sheet,
         {{merges, "<mergeCells count=\"1\"><mergeCell ref=\"A1:XFD1048576\"/></mergeCells>"}},
         WorkbookError::Kind::Unreadable, "the sheet has more than 8388608 cells with text"},
        {"overlapping merged ranges", "school.xlsx", sheet,
         {{merges, "<mergeCells count=\"2\"><mergeCell ref=\"A1:F1\"/><mergeCell ref=\"B1:B3\"/></mergeCells>"}},
         WorkbookError::Kind::Damaged, "its merged ranges A1:F1 and B1:B3 overlap"},
        {"a row out of order", "school.xlsx", sheet,
         {{"</sheetData>", "<row r=\"2\"><c r=\"G2\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData>"}},
         WorkbookError::Kind::Damaged, "its cell G2 comes after a cell it should come before"},
        {"a shared string that is not there", "school.xlsx", sheet,
         {{"<c r=\"F4\" s=\"0\" t=\"s\"><v>10</v>", "<c r=\"F4\" s=\"0\" t=\"s\"><v>4000000000</v>"}},
         WorkbookError::Kind::Damaged, "its cell F4 names shared string \"4000000000\", but the workbook has 22"},
        {"a shared string one past the last", "school.xlsx", sheet,
         {{"<c r=\"F4\" s=\"0\" t=\"s\"><v>10</v>", "<c r=\"F4\" s=\"0\" t=\"s\"><v>22</v>"}},
         WorkbookError::Kind::Damaged, "its cell F4 names shared string \"22\", but the workbook has 22"},
        {"LibreOffice's trailing empty rows made to hold text", "school.ods", "content.xml",
         {{"<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"1048565\"><table:table-cell "
           "table:number-columns-repeated=\"16384\"/>",
           "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"1048567\"><table:table-cell "
           "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"}},
         WorkbookError::Kind::Unreadable, "a cell past its last possible row, 1048576"},
        {"a cell repeated past the grid's last column", "school.ods", "content.xml",
         {{"<table:table-cell table:number-columns-repeated=\"16378\"/></table:table-row>",
           "<table:table-cell table:number-columns-repeated=\"4294967296\" office:value-type=\"float\" "
           "office:value=\"1\"/></table:table-row>"}},
         WorkbookError::Kind::Unreadable, "a cell past its last possible column, XFD"},
    };
    for (const Hostile& c : cases) {
        const Format format = c.fixture.ends_with(".ods") ? Format::Ods : Format::Xlsx;
        ExpectError(Rewritten(Fixture(c.fixture), c.part, c.edits), format, c.kind, {c.message}, c.what);
    }
}

TEST_F(WorkbookTest, OdsNamespacesWhateverTheirPrefixes)
{
    // Read by the prefixes the root declares, whatever they are; and
    // again with namespaces resolved when an element declares one itself.
    const SheetText plain = ReadSheet(Fixture("school.ods"), Format::Ods, "补考");
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> cases = {
        {"text: as tx:", {{"xmlns:text=", "xmlns:tx="}, {"<text:", "<tx:"}, {"</text:", "</tx:"}, {" text:", " tx:"}}},
        {"a cell's own prefix for the table namespace",
         {{"<table:table-cell office:value-type=\"float\" office:value=\"61\" calcext:value-type=\"float\">"
           "<text:p>61</text:p></table:table-cell>",
           "<t:table-cell xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:value-type=\"float\" "
           "office:value=\"61\"><text:p>61</text:p></t:table-cell>"}}},
    };
    for (const auto& [what, edits] : cases) {
        const std::string path = Rewritten(Fixture("school.ods"), "content.xml", edits);
        const SheetText sheet = ReadSheet(path, Format::Ods, "补考");
        EXPECT_EQ(sheet.csv, plain.csv) << what;
        EXPECT_EQ(Notes(sheet), Notes(plain)) << what;
    }
    EXPECT_EQ(plain.csv, ReadSheet(Fixture("school.xlsx"), Format::Xlsx, "补考").csv);
}

// absent.ods as LibreOffice wrote it: 李四's three blank scores as one cell
// repeated three times, 钱七's three 缺考 as one, rows 4 and 5 as one empty
// row repeated. Each score must stay under its subject and each row keep
// its number, for the messages that name a cell.
TEST_F(WorkbookTest, OdsRepeatedCellsAndRowsKeepTheirPlaces)
{
    const std::string emptyRows = "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"2\">"
                                  "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>";
    const Row header = {1, 1, {"学号", "姓名", "班级", "语文", "数学", "英语", "物理"}};
    const Row first = {2, 2, {"2023001", "张三", "一班", "85", "92", "78", "60"}};
    const Row absent = {3, 3, {"2023002", "李四", "一班", "", "", "", "40"}};
    struct RepeatCase {
        std::string what;
        std::vector<std::pair<std::string, std::string>> edits;
        std::vector<Row> rows;
    };
    const RepeatCase cases[] = {
        {"as LibreOffice wrote it",
         {},
         {header,
          first,
          absent,
          {4, 6, {"2023003", "王五", "二班", "70", "66", "81", "59"}},
          {5, 7, {"2023004", "钱七", "二班", "缺考", "缺考", "缺考", "55"}},
          {6, 8, {"2023005", "赵六", "二班", "90", "", "", "77"}}}},
        // Rows that hold the same cells, written once and repeated, as a
        // writer may for a class's rows kept for students yet to come.
        {"rows 4 and 5 one row of text repeated",
         {{emptyRows, "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"2\">"
                      "<table:table-cell table:number-columns-repeated=\"2\"/><table:table-cell "
                      "office:value-type=\"string\"><text:p>一班</text:p></table:table-cell>"
                      "<table:table-cell table:number-columns-repeated=\"16381\"/></table:table-row>"}},
         {header,
          first,
          absent,
          {4, 4, {"", "", "一班"}},
          {5, 5, {"", "", "一班"}},
          {6, 6, {"2023003", "王五", "二班", "70", "66", "81", "59"}},
          {7, 7, {"2023004", "钱七", "二班", "缺考", "缺考", "缺考", "55"}},
          {8, 8, {"2023005", "赵六", "二班", "90", "", "", "77"}}}},
    };
    for (const RepeatCase& c : cases) {
        const std::string path =
            c.edits.empty() ? Fixture("absent.ods") : Rewritten(Fixture("absent.ods"), "content.xml", c.edits);
        ExpectSheet(ReadAsTheTool(path, Format::Ods), "成绩", c.rows, "", c.what);
    }
}

// Where two texts part: a piece of the line of each there, in place of two
// whole sheets (inline.xlsx's last row alone is 16384 cells).
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t lineStart = std::min(a.rfind('\n', at), b.rfind('\n', at)) + 1;
    const std::size_t start = std::max(lineStart, at > 100 ? at - 100 : 0);
    const auto piece = [start](const std::string& text) {
        return text.substr(start, std::min(text.find('\n', start), start + 200) - start);
    };
    return piece(a) + "\nagainst\n" + piece(b);
}

// Text and cells as other writers than LibreOffice leave them, each read
// as the sheet it was made from: a phonetic guide (Excel keeps one for
// CJK text typed through an input method) is no part of the text; cells
// without an r attribute (some exporters leave it out) follow each other
// from column A of their row.
TEST_F(WorkbookTest, XlsxPhoneticGuidesAndCellsWithoutReferences)
{
    const auto edits = [](std::vector<std::pair<std::string, std::string>> pairs) {
        return [pairs](std::string& text) {
            for (const auto& [find, replacement] : pairs) {
                const std::size_t at = text.find(find);
                ASSERT_NE(at, std::string::npos) << find;
                text.replace(at, find.size(), replacement);
            }
        };
    };
    // Takes the r attribute, which writers put first, off every element
    // named tag. (No std::regex: g++'s Release build warns inside it.)
    const auto withoutReferences = [](std::string tag) {
        return [tag](std::string& text) {
            const std::string opening = "<" + tag + " r=\"";
            std::size_t taken = 0;
            for (std::size_t at; (at = text.find(opening)) != std::string::npos; ++taken) {
                const std::size_t from = at + 1 + tag.size(); // the blank before r
                text.erase(from, text.find('"', at + opening.size()) + 1 - from);
            }
            ASSERT_NE(taken, 0u) << tag;
        };
    };
    const auto cellReferences = withoutReferences("c");
    struct SourceCase {
        std::string what;
        std::string fixture;
        std::string part;
        std::function<void(std::string&)> rewrite;
    };
    const SourceCase cases[] = {
        {"a shared string with a phonetic guide", "school.xlsx", "xl/sharedStrings.xml",
         edits({{"<si><t xml:space=\"preserve\">一班</t></si>",
                 "<si><t xml:space=\"preserve\">一班</t><rPh sb=\"0\" eb=\"2\"><t>イチハン</t></rPh>"
                 "<phoneticPr fontId=\"1\" type=\"noConversion\"/></si>"}})},
        {"rich text with a phonetic guide", "school.xlsx", "xl/sharedStrings.xml",
         edits({{"<t xml:space=\"preserve\">七</t></r>",
                 "<t xml:space=\"preserve\">七</t></r><rPh sb=\"0\" eb=\"2\"><t>チェン チー</t></rPh>"}})},
        {"an inline string with a phonetic guide", "inline.xlsx", "xl/worksheets/sheet1.xml",
         edits({{"<is><t>&#24352;&#19977;</t></is>",
                 "<is><t>&#24352;&#19977;</t><rPh sb=\"0\" eb=\"2\"><t>zhang san</t></rPh></is>"}})},
        {"cells without r", "exam.xlsx", "xl/worksheets/sheet1.xml", cellReferences},
        {"rows and cells without r", "exam.xlsx", "xl/worksheets/sheet1.xml",
         [&](std::string& text) {
             cellReferences(text);
             withoutReferences("row")(text);
         }},
    };
    for (const SourceCase& c : cases) {
        const SheetText plain = ReadAsTheTool(Fixture(c.fixture), Format::Xlsx);
        const SheetText sheet = ReadAsTheTool(Rewritten(Fixture(c.fixture), c.part, c.rewrite), Format::Xlsx);
        for (const auto& [got, wanted] : {std::pair{sheet.csv, plain.csv}, std::pair{RowMap(sheet), RowMap(plain)},
                                          std::pair{Notes(sheet), Notes(plain)}})
            EXPECT_TRUE(got == wanted) << c.what << ":\n" << FirstDifference(got, wanted);
    }
}

// A text as its runs of one character, each line apart: "A×8221 䅁×390".
std::vector<std::string> Runs(const std::string& text)
{
    std::vector<std::string> lines(1);
    std::string last;
    std::size_t count = 0;
    const auto close = [&] {
        if (count == 0)
            return;
        if (!lines.back().empty())
            lines.back() += ' ';
        lines.back() += last + "×" + std::to_string(count);
        count = 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        // One UTF-8 character: its lead byte and the bytes that follow it.
        std::size_t length = 1;
        while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xc0) == 0x80)
            ++length;
        const std::string c = text.substr(i, length);
        i += length;
        if (c == "\n") {
            close();
            lines.emplace_back();
        } else if (c == last) {
            ++count;
        } else {
            close();
            last = c;
            count = 1;
        }
    }
    close();
    return lines;
}

// long_text.xls: the text results of =REPT("A",9001) and =REPT("䅁",5000),
// each a STRING record of 8224 bytes or just under and a CONTINUE record.
// The CONTINUE record's first byte says again whether its characters take
// one byte or two: LibreOffice keeps the string's width, Excel may change
// it, which the copies here do in place, the count of characters made to
// fit.
TEST_F(WorkbookTest, XlsTextResultsGoOnInContinueRecords)
{
    struct WidthChange {
        std::uint16_t size;      // of the STRING record as LibreOffice wrote it
        std::uint16_t count;     // its characters
        std::uint8_t flag;       // 0: one byte a character, 1: two
        std::uint16_t continued; // the size of the CONTINUE record after it
        std::uint16_t newCount;  // its characters once the CONTINUE's width is the other
    };
    struct ContinueCase {
        std::string what;
        std::optional<WidthChange> change;
        std::vector<std::string> runs;
    };
    const ContinueCase cases[] = {
        {"as LibreOffice wrote them", std::nullopt, {"A×9001", "䅁×5000", ""}},
        // 8221 'A's, then 780 bytes of 'A's read two at a time: U+4141.
        {"one byte a character, then two", WidthChange{8224, 9001, 0, 781, 8221 + 390},
         {"A×8221 䅁×390", "䅁×5000", ""}},
        // 4110 䅁s, then 1780 bytes read one at a time.
        {"two bytes a character, then one", WidthChange{8223, 5000, 1, 1781, 4110 + 1780},
         {"A×9001", "䅁×4110 A×1780", ""}},
    };
    for (const ContinueCase& c : cases) {
        std::string path = Fixture("long_text.xls");
        if (const auto& change = c.change) {
            std::string bytes = Read(path);
            const auto little = [](std::uint16_t value) {
                return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
            };
            const std::string string = "\x07\x02" + little(change->size) + little(change->count) +
                                       static_cast<char>(change->flag);
            const std::size_t at = bytes.find(string);
            ASSERT_NE(at, std::string::npos) << c.what;
            ASSERT_EQ(bytes.find(string, at + 1), std::string::npos) << c.what;
            const std::size_t next = at + 4 + change->size;
            ASSERT_EQ(bytes.substr(next, 5), "\x3c" + std::string(1, '\0') + little(change->continued) +
                                                 static_cast<char>(change->flag))
                << c.what;
            bytes.replace(at + 4, 2, little(change->newCount));
            bytes[next + 4] = static_cast<char>(change->flag ^ 1);
            path = Write("widened.xls", bytes).string();
        }
        const SheetText sheet = ReadAsTheTool(path, Format::Xls);
        EXPECT_EQ(sheet.sheet, "长文") << c.what;
        EXPECT_EQ(Runs(sheet.csv), c.runs) << c.what;
        EXPECT_EQ(RowMap(sheet), "1->1 2->2 ") << c.what;
    }
}

// long_shared.xls (make_biff.py): a shared string of 9000 "A"s cut by a
// CONTINUE record whose first byte changes its width from one byte a
// character to two, as Excel may write it; then a string of 10 "䅁"s.
TEST_F(WorkbookTest, XlsSharedStringsGoOnInContinueRecords)
{
    const SheetText sheet = ReadAsTheTool(Fixture("long_shared.xls"), Format::Xls);
    EXPECT_EQ(sheet.sheet, "长文");
    EXPECT_EQ(Runs(sheet.csv), (std::vector<std::string>{"A×9000", "䅁×10", ""}));
    EXPECT_EQ(RowMap(sheet), "1->1 2->2 ");
}

// The .xls fixtures no writer in Debian makes, written record by record by
// make_biff.py: an Excel 95 workbook (BIFF5) in code page 936, and the same
// sheet in BIFF8; each with its class in rich text (RSTRING records), a
// formula's text result, numbers as NUMBER, RK and MULRK, a Boolean and a
// date. And a workbook with both streams, "Book" (Excel 95) and
// "Workbook" (school.xls's own): the newer one is read.
TEST_F(WorkbookTest, XlsOfEveryVersionAndRecordKind)
{
    const std::vector<Row> rows = {
        {1, 1, {"学号", "姓名", "班级", "语文", "数学"}},
        {2, 2, {"2023001", "张三", "高一(7)班", "85", "92.5"}},
        {3, 3, {"2023002", "李四", "Class 7", "90", "88.5"}},
        {4, 4, {"2023003", "王五", "", "TRUE", "2024-01-15", "缺考"}},
    };
    for (const char* name : {"excel95.xls", "rich_text.xls"}) {
        ExpectSheet(ReadSheet(Fixture(name), Format::Xls, ""), "成绩", rows, "D4 Boolean, E4 Date", name);
        ExpectSheet(ReadAsTheTool(Fixture(name), Format::Xls), "成绩", rows, "D4 Boolean, E4 Date", name);
    }
    ExpectSheet(ReadSheet(Fixture("two_streams.xls"), Format::Xls, ""), "成绩", kSchool, kSchoolNotes,
                "two streams");
    // Excel 95's second sheet is hidden, and the list of sheets says so.
    const std::string bytes = Read(Fixture("excel95.xls"));
    const std::optional<std::string> book = CompoundFile(bytes).Stream("Book");
    ASSERT_TRUE(book);
    std::vector<std::string> sheets;
    for (const BiffSheetEntry& entry : ReadBiffSheetList(*book))
        sheets.push_back(entry.name + (entry.hidden ? " hidden" : " shown"));
    EXPECT_THAT(sheets, ::testing::ElementsAre("成绩 shown", "名单 hidden"));
    EXPECT_EQ(ReadSheet(Fixture("excel95.xls"), Format::Xls, "名单").csv, "名单\n");
}

std::uint32_t Little32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void PutLittle(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Where pattern stands in bytes, once: LibreOffice writes a stream's
// records in order, so a record's bytes stand together in the file.
std::size_t Only(const std::string& bytes, const std::string& pattern)
{
    const std::size_t at = bytes.find(pattern);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.find(pattern, at + 1), std::string::npos);
    return at == std::string::npos ? 0 : at;
}

// The directory entry of the Workbook stream (in the directory's first
// sector, where LibreOffice puts it).
std::size_t WorkbookEntry(const std::string& bytes)
{
    const std::size_t sector = std::size_t{1} << bytes[30];
    const std::size_t directory = 512 + Little32(bytes, 48) * sector;
    return directory + Only(bytes.substr(directory, sector), std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
}

// The allocation table's entry of sector (the table in the sectors the
// header lists).
std::size_t TableEntry(const std::string& bytes, std::uint32_t sector)
{
    const std::size_t size = std::size_t{1} << bytes[30];
    return 512 + Little32(bytes, 76 + 4 * (sector / (size / 4))) * size + 4 * (sector % (size / 4));
}

// Damage that leaves every part's bounds sound, or that would lose rows
// without a word: each is named damaged. Made from LibreOffice's
// fixtures with bytes changed in place (found by the record's type and
// length, which stand once in the file) and from make_biff.py's, whose
// sheet has the index of rows Excel writes.
TEST_F(WorkbookTest, DamagedXlsIsNamedDamaged)
{
    const auto at = [](const std::string& pattern, std::size_t offset, std::uint32_t value, std::size_t size) {
        return [=](std::string& bytes) { PutLittle(bytes, Only(bytes, pattern) + offset, value, size); };
    };
    const std::string sst("\xfc\x00\x16\x01", 4);                  // school.xls's shared strings (278 bytes)
    const std::string labelSst("\xfd\x00\x0a\x00\x02\x00\x01\x00", 8); // its cell B3's shared string
    const std::string dimensions("\x00\x02\x0e\x00\x00\x00\x00\x00\x0a\x00", 10); // 成绩: rows 0 to 9
    const std::string row("\x08\x02\x10\x00\x09\x00\x01\x00\x06\x00", 10);        // row 10: B to F
    const std::string rk("\x7e\x02\x0a\x00\x02\x00\x00\x00", 8);                  // A3's student number
    struct DamageCase {
        std::string what;
        std::string fixture;
        std::function<void(std::string&)> damage;
        std::string why;
    };
    const DamageCase cases[] = {
        {"the stream's first sector leading to itself", "exam.xls",
         [](std::string& bytes) {
             const std::uint32_t start = Little32(bytes, WorkbookEntry(bytes) + 116);
             PutLittle(bytes, TableEntry(bytes, start), start, 4);
         },
         "its container has a chain of sectors that loops"},
        // Renamed too, so that the search goes on past it.
        {"a sibling in the directory leading to itself", "school.xls",
         [](std::string& bytes) {
             const std::size_t entry = WorkbookEntry(bytes);
             const std::size_t directory = 512 + Little32(bytes, 48) * 512;
             PutLittle(bytes, entry + 68, static_cast<std::uint32_t>((entry - directory) / 128), 4);
             bytes[entry] = 'X';
         },
         "its container's directory loops"},
        {"a shared string of 0xFFFF characters", "school.xls", at(sst, 4 + 8, 0xffff, 2),
         "a text of it is shorter than it says"},
        {"more shared strings counted than held", "school.xls", at(sst, 4 + 4, 26, 4),
         "it has fewer shared strings than it says"},
        {"a cell record of 0xFFFF bytes", "school.xls", at(labelSst, 2, 0xffff, 2),
         "a record of it is longer than any record can be"},
        {"a cell record that takes in the one after it", "school.xls", at(rk, 2, 24, 2),
         "a cell record of it is not the size of its fields"},
        {"a cell naming a shared string past the last", "school.xls", at(labelSst, 10, 22, 4),
         "a cell of it names a shared string it does not have"},
        {"a record past the stream's end", "school.xls", at(dimensions, 2, 8000, 2),
         "a record of it runs past its end"},
        {"a sheet placed past the stream's end", "school.xls",
         at(std::string("\x85\x00\x0c\x00\x04\x07", 6), 4, 0x7fffffff, 4),
         "it places a sheet past its end"},
        {"more rows stated than the sheet has", "school.xls", at(dimensions, 8, 11, 4),
         "its sheet states more rows than it has"},
        {"more columns stated than the sheet has", "school.xls", at(dimensions, 14, 7, 2),
         "its sheet states more columns than it has"},
        {"a row stating a cell past its last", "school.xls", at(row, 8, 7, 2),
         "a row of its sheet has fewer cells than it states"},
        // A row stated short of the sheet's width states itself: 钱七's,
        // A to D, in LibreOffice's blank_last.xls, whose sheet is A to F.
        {"a row short of the sheet stating a cell past its last", "blank_last.xls",
         at(std::string("\x08\x02\x10\x00\x05\x00\x00\x00\x04\x00", 10), 8, 5, 2),
         "a row of its sheet has fewer cells than it states"},
        // Gnumeric states each row as wide as the sheet (A to F), whatever
        // it holds: a row stated wider states a cell it lacks.
        {"a row stated wider than its sheet", "blank_last_gnumeric.xls",
         at(std::string("\x08\x02\x10\x00\x05\x00\x00\x00\x06\x00", 10), 8, 7, 2),
         "a row of its sheet has fewer cells than it states"},
        {"a number format's record cut to one byte", "rich_text.xls",
         at(std::string("\x1e\x04\x23\x00", 4), 2, 1, 2), "a record of it is shorter than its fields"},
        {"an index of rows naming no block", "rich_text.xls",
         at(std::string("\x0b\x02\x14\x00", 4), 4 + 16, 0x2ab, 4),
         "its sheet's index of rows does not match its rows"},
        {"a block of rows naming no row", "rich_text.xls", at(std::string("\xd7\x00\x0c\x00", 4), 4, 0x1bb, 4),
         "its sheet's index of rows does not match its rows"},
    };
    for (const DamageCase& c : cases) {
        std::string bytes = Read(Fixture(c.fixture));
        c.damage(bytes);
        ASSERT_NE(bytes, Read(Fixture(c.fixture))) << c.what;
        ExpectError(Write("damaged.xls", bytes).string(), Format::Xls, WorkbookError::Kind::Damaged,
                    {"the workbook is damaged: " + c.why + ";"}, c.what);
    }
}

// Calls change with where each entry of a ZIP archive has its header in
// the central directory and its local header.
void EachZipEntry(std::string& bytes, const std::function<void(std::size_t, std::size_t)>& change)
{
    const auto u16 = [&](std::size_t at) -> std::size_t { return Little32(bytes, at) & 0xffff; };
    const std::size_t end = bytes.rfind("PK\5\6");
    ASSERT_NE(end, std::string::npos);
    std::size_t central = Little32(bytes, end + 16);
    for (std::size_t i = 0; i < u16(end + 10); ++i) {
        ASSERT_EQ(bytes.compare(central, 4, "PK\1\2"), 0) << "entry " << i;
        // The sizes of its name, its extra field and its comment.
        const std::size_t next = central + 46 + u16(central + 28) + u16(central + 30) + u16(central + 32);
        change(central, Little32(bytes, central + 42));
        central = next;
    }
}

// Where the data of the entry whose local header is at local starts.
std::size_t ZipEntryData(const std::string& bytes, std::size_t local)
{
    return local + 30 + (Little32(bytes, local + 26) & 0xffff) + (Little32(bytes, local + 28) & 0xffff);
}

// libzip says what it finds in its own English: each damage it can find
// in a ZIP archive is said in the catalogue's words (in the user's
// language), whichever part it lies in. Made from LibreOffice's fixtures
// with the fields of the archive changed in place, in each entry, the
// parts read first included.
TEST_F(WorkbookTest, DamagedZipArchivesAreSaidInTheToolsWords)
{
    const auto inEachEntry = [](std::size_t central, std::size_t local, std::uint32_t value, std::size_t size) {
        return [=](std::string& bytes) {
            EachZipEntry(bytes, [&](std::size_t c, std::size_t l) {
                PutLittle(bytes, c + central, value, size);
                PutLittle(bytes, l + local, value, size);
            });
        };
    };
    const auto atEnd = [](std::size_t offset, std::uint32_t value) {
        return [=](std::string& bytes) { PutLittle(bytes, bytes.rfind("PK\5\6") + offset, value, 2); };
    };
    struct ZipCase {
        std::string what;
        std::string fixture;
        std::function<void(std::string&)> damage;
        std::string why;
    };
    const ZipCase cases[] = {
        {"cut to its first half", "school.xlsx", [](std::string& bytes) { bytes.resize(bytes.size() / 2); },
         "the workbook is damaged: it is no ZIP archive, or one cut short;"},
        {"the last disk of two", "school.ods", atEnd(4, 1),
         "the workbook is damaged: it is one piece of a ZIP archive split into several files;"},
        {"its directory placed 3 bytes late", "school.xlsx",
         [](std::string& bytes) {
             const std::size_t end = bytes.rfind("PK\5\6");
             PutLittle(bytes, end + 16, Little32(bytes, end + 16) + 3, 4);
         },
         "the workbook is damaged: its ZIP directory does not match its contents;"},
        {"each entry placed inside the archive's header", "school.xlsx",
         [](std::string& bytes) {
             EachZipEntry(bytes, [&](std::size_t c, std::size_t) { PutLittle(bytes, c + 42, 7, 4); });
         },
         "is damaged: its ZIP directory does not match its contents;"},
        {"each entry's checksum changed", "school.ods",
         [](std::string& bytes) {
             EachZipEntry(bytes, [&](std::size_t c, std::size_t l) {
                 bytes[c + 16] = static_cast<char>(bytes[c + 16] ^ 1);
                 bytes[l + 14] = static_cast<char>(bytes[l + 14] ^ 1);
             });
         },
         "is damaged: its data does not match its checksum;"},
        {"each entry's first compressed bytes inverted", "school.xlsx",
         [](std::string& bytes) {
             EachZipEntry(bytes, [&](std::size_t, std::size_t l) {
                 for (std::size_t i = ZipEntryData(bytes, l); i < ZipEntryData(bytes, l) + 8; ++i)
                     bytes[i] = static_cast<char>(~bytes[i]);
             });
         },
         "is damaged: its compressed data is not valid;"},
        // bzip2, which libzip reads, over deflated data.
        {"each entry said to be compressed by bzip2", "school.xlsx", inEachEntry(10, 8, 12, 2),
         "is damaged: its compressed data is not valid;"},
        {"each entry said to be imploded", "school.ods", inEachEntry(10, 8, 6, 2),
         "is damaged: it is compressed by a method that cannot be read;"},
        {"each entry said to be encrypted", "school.xlsx", inEachEntry(8, 6, 1, 1),
         "is damaged: it is encrypted;"},
        {"each entry placed at the file's end", "school.ods",
         [](std::string& bytes) {
             EachZipEntry(bytes, [&](std::size_t c, std::size_t) {
                 PutLittle(bytes, c + 42, static_cast<std::uint32_t>(bytes.size() - 30), 4);
             });
         },
         "is damaged: its data ends before its stated size;"},
    };
    for (const ZipCase& c : cases) {
        std::string bytes = Read(Fixture(c.fixture));
        c.damage(bytes);
        ASSERT_NE(bytes, Read(Fixture(c.fixture))) << c.what;
        const std::string extension = std::filesystem::path(c.fixture).extension().string();
        ExpectError(Write("damaged" + extension, bytes).string(), extension == ".ods" ? Format::Ods : Format::Xlsx,
                    WorkbookError::Kind::Damaged,
                    {c.why, "; open it in a spreadsheet program and save it again"}, c.what);
    }
}

// expat says what it finds in its own English: each fault a damaged part
// can hold is said in the catalogue's words, with the part and the place.
// Made from LibreOffice's fixtures with one part's text damaged as a
// broken program, a cut copy or a flipped byte leaves it; the Excel 2003
// XML file is damaged as a whole.
TEST_F(WorkbookTest, DamagedXmlIsSaidInTheToolsWords)
{
    // The first find replaced; the text cut where a find starts, plus some
    // bytes of it.
    const auto once = [](std::string find, std::string replacement) {
        return [=](std::string& text) {
            const std::size_t at = text.find(find);
            ASSERT_NE(at, std::string::npos) << find;
            text.replace(at, find.size(), replacement);
        };
    };
    const auto cutAt = [](std::string find, std::size_t more) {
        return [=](std::string& text) {
            const std::size_t at = text.find(find);
            ASSERT_NE(at, std::string::npos) << find;
            text.resize(at + more);
        };
    };
    const std::string sheet = "the workbook's part xl/worksheets/sheet1.xml is damaged: ";
    const std::string strings = "the workbook's part xl/sharedStrings.xml is damaged: ";
    const std::string content = "the workbook's part content.xml is damaged: ";
    const std::string styles = "the workbook's part styles.xml is damaged: ";
    struct XmlCase {
        std::string what;
        std::string fixture;
        std::string part; // empty: the file itself
        std::function<void(std::string&)> damage;
        std::string message;
    };
    const XmlCase cases[] = {
        {"an end tag misspelt", "school.xlsx", "xl/worksheets/sheet1.xml", once("</sheetData>", "</sheetDat>"),
         sheet + "its XML has an end tag that does not match its start tag at line 2, column 4117"},
        {"a row never closed", "school.ods", "content.xml", once("</table:table-row>", ""),
         content + "its XML has an end tag that does not match its start tag at line 2, column 15637"},
        {"a control character in a text", "school.xlsx", "xl/sharedStrings.xml", once("缺考", "缺\x01考"),
         strings + "its XML has a character out of place at line 2, column 1997"},
        {"a tag's end lost", "school.xlsx", "xl/worksheets/sheet1.xml", once("</sheetData>", "</sheetData"),
         sheet + "its XML has a character out of place at line 2, column 4126"},
        {"an entity of HTML", "school.xlsx", "xl/sharedStrings.xml", once("缺考", "&nbsp;缺考"),
         strings + "its XML refers to an entity it does not define at line 2, column 1996"},
        {"a character no XML text holds", "school.ods", "content.xml", once("缺考", "&#1;缺考"),
         content + "its XML refers to a character number that XML does not allow at line 2, column 13601"},
        {"cut inside its first sheet", "school.ods", "content.xml", cutAt("</table:table>", 0),
         content + "its XML ends before its elements are closed at line 2, column 15653"},
        {"cut inside a tag", "school.xlsx", "xl/worksheets/sheet1.xml", cutAt("<c r=\"B4\"", 5),
         sheet + "its XML ends inside a tag at line 2, column 2166"},
        {"cut inside a character", "school.xlsx", "xl/sharedStrings.xml", cutAt("缺考", 1),
         strings + "its XML ends inside a character at line 2, column 1996"},
        {"emptied", "school.ods", "styles.xml", [](std::string& text) { text = "\n"; },
         styles + "it holds no XML element at line 2, column 1"},
        {"text after its outermost element", "school.xlsx", "xl/sharedStrings.xml",
         [](std::string& text) { text += "平均分"; },
         strings + "its XML goes on after its outermost element closes at line 2, column 2634"},
        {"an attribute given twice", "school.xlsx", "xl/worksheets/sheet1.xml",
         once("<c r=\"A3\"", "<c r=\"A3\" r=\"A3\""),
         sheet + "its XML gives an attribute twice in one tag at line 2, column 1804"},
        {"a blank line before its declaration", "school.ods", "content.xml",
         [](std::string& text) { text.insert(0, "\n"); },
         content + "its XML declaration is not at its start at line 2, column 1"},
        {"its declaration's version unquoted", "school.xlsx", "xl/sharedStrings.xml",
         once("version=\"1.0\"", "version=1.0"),
         strings + "its XML declaration is not well-formed at line 1, column 15"},
        {"a prefix's declaration misspelt", "school.ods", "styles.xml", once("xmlns:fo=", "xmlns:fx="),
         styles + "its XML uses a namespace prefix it does not declare at line 2, column 2572"},
        {"a prefix bound to no namespace", "school.ods", "styles.xml",
         once("xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"", "xmlns:fo=\"\""),
         styles + "the XML parser finds it not well-formed (error 28) at line 2, column 1"},
        {"Excel 2003 XML with a cell never closed", "exam_2003.xml", "", once("</Cell>", ""),
         "the workbook is damaged: its XML has an end tag that does not match its start tag at line 7, column 569"},
        {"Excel 2003 XML with an entity of HTML", "school_2003.xml", "", once("缺考", "&nbsp;缺考"),
         "the workbook is damaged: its XML refers to an entity it does not define at line 11, column 272"},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path;
        if (c.part.empty()) {
            std::string bytes = Read(Fixture(c.fixture));
            c.damage(bytes);
            path = Write("damaged.xml", bytes).string();
        } else {
            path = Rewritten(Fixture(c.fixture), c.part, c.damage);
        }
        const Format format = c.fixture.ends_with(".ods")    ? Format::Ods
                              : c.fixture.ends_with(".xlsx") ? Format::Xlsx
                                                             : Format::SpreadsheetMl;
        try {
            ReadSheet(path, format, "");
            ADD_FAILURE() << "no error";
        } catch (const WorkbookError& error) {
            EXPECT_EQ(error.kind(), WorkbookError::Kind::Damaged);
            EXPECT_EQ(error.what(), c.message + "; open it in a spreadsheet program and save it again");
        }
    }
}

// The builder on its own, where a case needs cells no fixture holds.
TEST(SheetTextBuilderTest, MergedRangesCoverWhatTheirCellsHeld)
{
    struct Cell {
        std::uint64_t row, column;
        std::string text;
    };
    struct MergeCase {
        std::string what;
        std::vector<Cell> cells;
        std::vector<std::string> ranges;
        std::string csv;
        std::string rows;
        std::string notes;
    };
    const MergeCase cases[] = {
        {"a class down rows that hold nothing else",
         {{2, 0, "一班"}, {2, 1, "85"}},
         {"A2:A4"},
         "一班,85\n一班\n一班\n",
         "1->2 2->3 3->4 ",
         "A3 MergedCopy, A4 MergedCopy"},
        {"hidden text under a range takes the top-left cell's",
         {{1, 0, "一班"}, {1, 1, "85"}, {2, 0, "旧"}, {2, 1, "90"}},
         {"A1:A2"},
         "一班,85\n一班,90\n",
         "1->1 2->2 ",
         "A2 MergedCopy"},
        {"an empty top-left cell empties its range, and a row with nothing left goes",
         {{1, 1, "85"}, {2, 0, "旧"}, {3, 0, "x"}},
         {"A1:A2"},
         ",85\nx\n",
         "1->1 2->3 ",
         ""},
        {"a range with quotes and a line break, across",
         {{1, 0, "a\"b\nc"}},
         {"A1:B1"},
         "\"a\"\"b\nc\",\"a\"\"b\nc\"\n",
         "1->1 ",
         "B1 MergedCopy"},
    };
    for (const MergeCase& c : cases) {
        SheetTextBuilder builder;
        for (const Cell& cell : c.cells)
            builder.AddCell(cell.row, cell.column, cell.text);
        for (const std::string& range : c.ranges)
            builder.AddMerge(*ParseRangeReference(range));
        const SheetText text = builder.Finish("s");
        EXPECT_EQ(text.csv, c.csv) << c.what;
        EXPECT_EQ(RowMap(text), c.rows) << c.what;
        EXPECT_EQ(Notes(text), c.notes) << c.what;
    }
}

TEST(SheetTextBuilderTest, TextPastTheLimitIsRefused)
{
    // Cells, and a merged range whose copies would pass the limit: refused
    // before they are made.
    SheetTextBuilder cells(16);
    cells.AddCell(1, 0, "0123456789");
    EXPECT_THROW(cells.AddCell(2, 0, "0123456789"), WorkbookError);
    SheetTextBuilder merged(1000);
    merged.AddCell(1, 0, "0123456789");
    merged.AddMerge(*ParseRangeReference("A1:J10"));
    try {
        merged.Finish("s");
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.kind(), WorkbookError::Kind::Unreadable);
    }
}

TEST(SheetRequestTest, NameBeforeNumber)
{
    const std::vector<SheetEntry> names = {{"2"}, {"1"}, {"成绩"}};
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
        {"", 0}, {"1", 1}, {"2", 0}, {"3", 2}, {"成绩", 2}, {"4", std::nullopt}, {"0", std::nullopt},
        {"+3", std::nullopt}, {"03", 2}, {"99999999999999999999", std::nullopt}};
    for (const auto& [request, index] : cases)
        EXPECT_EQ(SheetRequest(request).Choose(names), index) << request;
}

// Asked for nothing, a hidden sheet is passed over; named or numbered (the
// numbers counting every sheet), it is read.
TEST(SheetRequestTest, HiddenOnlyWhenAsked)
{
    const std::vector<SheetEntry> sheets = {{"导入", true}, {"说明", false}, {"隐藏", true}, {"成绩", false}};
    struct Case {
        std::string text;
        std::size_t from;
        std::optional<std::size_t> index;
    };
    const std::vector<Case> cases = {{"", 0, 1},         {"", 1, 1},      {"", 2, 3}, {"", 4, std::nullopt},
                                     {"导入", 0, 0},     {"1", 0, 0},     {"3", 0, 2}, {"隐藏", 0, 2},
                                     {"成绩", 0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(SheetRequest(c.text, c.from).Choose(sheets), c.index) << c.text << " from " << c.from;
    EXPECT_EQ(SheetRequest("").Choose({{"a", true}, {"b", true}}), std::nullopt);
}

// The module as the report tool loads it.
TEST_F(WorkbookTest, LoadSheetRunsTheModule)
{
    UseModuleForTests(TALLIMER_WORKBOOK_MODULE_FILE);
    const SheetText direct = ReadSheet(Fixture("school.xlsx"), Format::Xlsx, "");
    const SheetText loaded = LoadSheet(Fixture("school.xlsx"), Format::Xlsx, "");
    EXPECT_EQ(loaded.sheet, direct.sheet);
    EXPECT_EQ(loaded.csv, direct.csv);
    EXPECT_EQ(RowMap(loaded), RowMap(direct));
    EXPECT_EQ(Notes(loaded), Notes(direct));
    try {
        LoadSheet(Fixture("school.ods"), Format::Ods, "期中");
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.kind(), WorkbookError::Kind::NoSheet);
        EXPECT_THAT(error.what(), HasSubstr("the workbook has no sheet \"期中\""));
    }

    // Where the package puts it, next to the program: the build places it
    // the same way, one folder up from this test's.
    UseModuleForTests("");
    EXPECT_EQ(LoadSheet(Fixture("school.xls"), Format::Xls, "2").csv,
              ReadSheet(Fixture("school.xls"), Format::Xls, "2").csv);

    UseModuleForTests((dir_ / "tallimer-workbook.so").string());
    try {
        LoadSheet(Fixture("school.xlsx"), Format::Xlsx, "");
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.kind(), WorkbookError::Kind::Unreadable);
        EXPECT_THAT(error.what(), HasSubstr("the workbook reader cannot be loaded: "));
    }
    UseModuleForTests("");
}

// The web pages and Excel 2003 XML workbooks that school systems save as
// ".xls", made from the workbooks here by LibreOffice (make_fixtures.py
// --web): each table of a page and each worksheet is a sheet, read as the
// workbook it came from reads, merged cells filled in the same way. A page
// holds the text its cells show, so its notes are the merged copies alone.
TEST_F(WorkbookTest, WebPagesAndExcel2003XmlReadAsTheirWorkbook)
{
    const SheetText xlsx = ReadSheet(Fixture("exam.xlsx"), Format::Xlsx, "");
    for (const auto& [file, format, name] : {std::tuple{"exam_page.xls", Format::Html, "Table 1"},
                                             std::tuple{"exam_2003.xml", Format::SpreadsheetMl, "期末"}}) {
        const SheetText sheet = ReadSheet(Fixture(file), format, "");
        EXPECT_EQ(sheet.sheet, name) << file;
        EXPECT_EQ(sheet.csv, xlsx.csv) << file;
        EXPECT_EQ(RowMap(sheet), RowMap(xlsx)) << file;
        EXPECT_EQ(Notes(sheet), Notes(xlsx)) << file;
    }
    // school.xlsx's sheet 成绩: the title merged across, each class merged
    // down; a page shows TRUE, the date and the error as text, a line
    // break in a cell and two blanks as a space, so each row is one line;
    // LibreOffice's Excel 2003 XML keeps every type but the error, which it
    // writes as text.
    std::vector<Row> page = kSchool;
    page[4].cells[1] = "王\"小\",五 二";
    page[7].cells[1] = "欧阳 娜娜";
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i].line = i + 1;
    const std::string merged = "B1 MergedCopy, C1 MergedCopy, D1 MergedCopy, E1 MergedCopy, F1 MergedCopy, "
                               "C4 MergedCopy, C5 MergedCopy, C6 MergedCopy, C9 MergedCopy";
    ExpectSheet(ReadSheet(Fixture("school_page.xls"), Format::Html, "1"), "Table 1", page, merged, "page");
    std::string xmlNotes = kSchoolNotes;
    xmlNotes.erase(xmlNotes.find(", E6 Error"), 10);
    ExpectSheet(ReadSheet(Fixture("school_2003.xml"), Format::SpreadsheetMl, ""), "成绩", kSchool, xmlNotes,
                "Excel 2003 XML");
    // The second sheet, by its number and by its name.
    EXPECT_EQ(ReadSheet(Fixture("school_page.xls"), Format::Html, "Table 2").csv,
              ReadSheet(Fixture("school_page.xls"), Format::Html, "2").csv);
    EXPECT_EQ(ReadSheet(Fixture("school_2003.xml"), Format::SpreadsheetMl, "补考").sheet, "补考");
    try {
        ReadSheet(Fixture("school_page.xls"), Format::Html, "期中");
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.kind(), WorkbookError::Kind::NoSheet);
        EXPECT_THAT(error.what(), HasSubstr("(\"Table 1\", \"Table 2\") or give its number, from 1 to 2"));
    }
}

// excel2003.xml is written as Excel 2003 writes "XML Spreadsheet": a
// hidden first sheet (x:Visible in the options after its cells), the title
// merged across (ss:MergeAcross), a class merged down (ss:MergeDown) and
// the cell after it placed by ss:Index, a row skipped by ss:Index, each
// type of Data, percent styles by name and by code, a comment's text that
// is not its cell's, rich text, and a formula stored without its value.
TEST_F(WorkbookTest, Excel2003XmlAsExcelWritesIt)
{
    const std::vector<Row> rows = {
        {1, 1, std::vector<std::string>(7, "初二(3)班期末成绩")},
        {2, 2, {"学号", "姓名", "班级", "语文", "数学", "英语", "及格"}},
        {3, 3, {"2023001", "张三", "一班", "85", "92.5", "0.85", "TRUE"}},
        {4, 4, {"2023002", "李四", "一班", "#DIV/0!", "2024-01-15", "0.905", "FALSE"}},
        {5, 6, {"2023003", "王五", "二班", "=RC[1]+1", "82.1", "", "14:30:00"}},
        {6, 7, {"2023004", "赵六", "二班", "缺考", "77", "2024-02-20T08:30:00"}},
    };
    const std::string notes = "B1 MergedCopy, C1 MergedCopy, D1 MergedCopy, E1 MergedCopy, F1 MergedCopy, "
                              "G1 MergedCopy, F3 Percent, G3 Boolean, C4 MergedCopy, D4 Error, E4 Date, F4 Percent, "
                              "G4 Boolean, D6 Uncalculated, G6 Date, F7 Date";
    const std::string path = Fixture("excel2003.xml");
    ExpectSheet(ReadSheet(path, Format::SpreadsheetMl, ""), "期末成绩", rows, notes, "the first sheet shown");
    ExpectSheet(ReadAsTheTool(path, Format::SpreadsheetMl, "2"), "期末成绩", rows, notes, "through the module");
    for (const std::string request : {"导入", "1"}) {
        const SheetText hidden = ReadSheet(path, Format::SpreadsheetMl, request);
        EXPECT_EQ(hidden.sheet, "导入") << request;
        EXPECT_EQ(hidden.csv, "学号,姓名,班级,语文,数学\n2023001,张三,一班,10,20\n") << request;
    }
    // The same bytes in GB2312, as a system in China may write them,
    // declared so.
    std::string declared = Read(path);
    declared.replace(0, std::string_view("<?xml version=\"1.0\"?>").size(),
                     "<?xml version=\"1.0\" encoding=\"gb2312\"?>");
    Write("utf8.xml", declared);
    ProcessOptions tools;
    tools.folder = dir_;
    tools.inputFile = "utf8.xml";
    const Outcome gbk = RunProcess({"/usr/bin/iconv", "-f", "UTF-8", "-t", "GB2312"}, tools);
    ASSERT_EQ(gbk.status, 0) << gbk.err;
    ASSERT_NE(gbk.out, declared);
    ExpectSheet(ReadSheet(Write("gbk.xml", gbk.out).string(), Format::SpreadsheetMl, ""), "期末成绩", rows, notes,
                "GB2312");

    const std::pair<const char*, const char*> dates[] = {
        {"2024-01-15T00:00:00.000", "2024-01-15"}, {"2024-02-20T08:30:15.000", "2024-02-20T08:30:15"},
        {"1899-12-31T14:00:00.000", "14:00:00"},   {"2024-02-20T08:30:15.250", "2024-02-20T08:30:15.25"},
        {"2024-01-15T00:00:00", "2024-01-15"},     {"2024-01-15", nullptr},
        {"2024-01-15T00:00:00.", nullptr},         {"2024-01-15T0a:00:00.000", nullptr},
    };
    for (const auto& [text, shown] : dates)
        EXPECT_EQ(SpreadsheetMlDateText(text), shown ? std::optional<std::string>(shown) : std::nullopt) << text;
}

// A page's encoding: the one its meta element names, in either form
// (LibreOffice's http-equiv; iconv's GBK copy names gb2312), else UTF-8
// when it is valid, else GB18030; a byte-order mark first of all.
TEST_F(WorkbookTest, APagesEncodingIsTheOneItNamesOrItsBytesShow)
{
    const std::string utf8 = Read(Fixture("blank_last_page.xls"));
    const std::string gbk = Read(Fixture("blank_last_page_gbk.xls"));
    const std::string expected = ReadSheet(Fixture("blank_last.xlsx"), Format::Xlsx, "").csv;
    ASSERT_NE(utf8.find("charset=utf-8"), std::string::npos);
    ASSERT_NE(gbk.find("charset=gb2312"), std::string::npos);
    const auto unnamed = [](std::string page, const std::string& charset) {
        page.replace(page.find("charset=" + charset), 8 + charset.size(), "x=y");
        return page;
    };
    std::string meta = gbk;
    meta.replace(meta.find("<meta http-equiv"), 0, "<meta charset=\"GBK\">");
    const std::pair<std::string, std::string> pages[] = {
        {"UTF-8 named", utf8},
        {"GBK named gb2312", gbk},
        {"UTF-8 unnamed", unnamed(utf8, "utf-8")},
        {"GBK unnamed", unnamed(gbk, "gb2312")},
        {"a charset attribute first", meta},
        {"a byte-order mark", "\xEF\xBB\xBF" + unnamed(utf8, "utf-8")},
    };
    for (const auto& [what, bytes] : pages) {
        const SheetText sheet = ReadSheet(Write("page.xls", bytes).string(), Format::Html, "");
        EXPECT_EQ(sheet.csv, expected) << what;
    }
    // A page that names UTF-8 and is not: the bytes that are none are
    // U+FFFD, as a browser shows them, and the names no longer match.
    std::string lying = gbk;
    lying.replace(lying.find("charset=gb2312"), 14, "charset=utf-8");
    EXPECT_NE(ReadSheet(Write("page.xls", lying).string(), Format::Html, "").csv.find("\xEF\xBF\xBD"),
              std::string::npos);
}

// What a page's cells hold, and how they lie, written as school systems
// write their pages: <th> and <td> both cells, blanks and &nbsp; collapsed,
// <br> a space, markup inside a cell read for its text, rowspan and
// colspan, rowspan="0" to the end of its group, a nested table a sheet of
// its own, a caption and a title naming tables.
TEST_F(WorkbookTest, APagesTablesAsSchoolSystemsWriteThem)
{
    const std::string page =
        "<HTML><HEAD><META http-equiv=Content-Type content=\"text/html; charset=utf-8\"><TITLE>期末 &amp; 成绩"
        "</TITLE><STYLE>td { color: red } </td></STYLE><SCRIPT>document.write('<table><tr><td>x');</SCRIPT>"
        "</HEAD><BODY><p>学校 <b>成绩</b></p><!-- <table><tr><td>comment --><TABLE border=1>\n"
        "<THEAD><TR><TH>学号<TH>姓名</TH><th COLSPAN=\"2\">成绩</th></TR></THEAD>\n"
        "<TR><TD rowspan=2>一班</TD><TD>  张&nbsp;三 </TD><TD><font color=red><b>85</b></font></TD><td>a<br>b</td>"
        "<TR><TD>李四<TD>&#x39;0<td>1 &lt; 2\n"
        "<tbody><tr><td rowspan=0>二班<td>王五<td>70<tr><td>赵六<td>缺考</td>"
        "<td><table><caption> 附表 </caption><tr><td>内<td>表</table></td></tr></tbody>\n"
        "</TABLE><table><tr><td>other</table></BODY></HTML>";
    const std::string path = Write("page.xls", page).string();
    const std::vector<Row> rows = {
        {1, 1, {"学号", "姓名", "成绩", "成绩"}},
        {2, 2, {"一班", "张 三", "85", "a b"}},
        {3, 3, {"一班", "李四", "90", "1 < 2"}},
        {4, 4, {"二班", "王五", "70"}},
        {5, 5, {"二班", "赵六", "缺考"}},
    };
    ExpectSheet(ReadSheet(path, Format::Html, ""), "Table 1", rows, "D1 MergedCopy, A3 MergedCopy, A5 MergedCopy",
                "the page's first table");
    ExpectSheet(ReadSheet(path, Format::Html, "附表"), "附表", {{1, 1, {"内", "表"}}}, "", "a nested table");
    EXPECT_EQ(ReadSheet(path, Format::Html, "3").sheet, "Table 3");
    EXPECT_EQ(ReadSheet(path, Format::Html, "3").csv, "other\n");
    // A page of one table is named by its title.
    EXPECT_EQ(ReadSheet(Write("one.html", "<title> 期末 成绩 </title><table><tr><td>1</table>").string(),
                        Format::Html, "")
                  .sheet,
              "期末 成绩");
}

// Damaged files and hostile pages: each refused with what it is, within
// the reader's bounds.
TEST_F(WorkbookTest, DamagedXmlAndPagesWithoutTablesSayWhy)
{
    const std::string advice = "; open it in a spreadsheet program and save it again";
    ExpectError(Truncated(Fixture("exam_2003.xml")), Format::SpreadsheetMl, WorkbookError::Kind::Damaged,
                {"the workbook is damaged: ", " at line ", advice}, "cut Excel 2003 XML");
    ExpectError(Write("other.xml", "<?xml version=\"1.0\"?><html><table><tr><td>1</td></tr></table></html>").string(),
                Format::SpreadsheetMl, WorkbookError::Kind::Damaged,
                {"the workbook is damaged: it is no Excel 2003 XML workbook", advice}, "other XML");
    std::string doctype = Read(Fixture("excel2003.xml"));
    doctype.insert(doctype.find("<Workbook"), "<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">]>");
    ExpectError(Write("doctype.xml", doctype).string(), Format::SpreadsheetMl, WorkbookError::Kind::Damaged,
                {"it holds a document type declaration"}, "a document type");
    ExpectError(Write("none.xls", "<html><body><p>成绩请见附件</p></body></html>").string(), Format::Html,
                WorkbookError::Kind::Damaged,
                {"the page holds no table; open it in a web browser or a spreadsheet program and save the scores "
                 "as a workbook"},
                "a page without a table");

    std::string deep;
    for (int i = 0; i < 33; ++i)
        deep += "<table><tr><td>";
    std::string wide = "<table><tr>";
    for (int i = 0; i < 17; ++i)
        wide += "<td colspan=1000>x";
    std::string spanned = "<table>";
    for (int i = 0; i < 6000; ++i)
        spanned += "<tr><td rowspan=0>";
    std::string cells = "<table><tr>";
    for (int i = 0; i < (1 << 19); ++i)
        cells += "<td>1";
    std::string across = "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                         "<Worksheet><Table><Row>";
    for (int i = 0; i < 16383; ++i)
        across += "<Cell ss:MergeDown=\"1048575\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"/>";
    across += "</Row>";
    for (int i = 0; i < 1100; ++i)
        across += "<Row><Cell><Data ss:Type=\"String\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">x"
                  "</Data></Cell></Row>";
    across += "</Table></Worksheet></Workbook>";
    const std::string scores = ", more than a sheet of scores can need; save the scores in a sheet of their own";
    const struct {
        const char* what;
        std::string bytes;
        Format format;
        std::string message;
    } hostile[] = {
        {"tables nested 33 deep", deep, Format::Html, "the page has tables nested more than 32 deep" + scores},
        {"17 cells of 1000 columns", wide, Format::Html, "the sheet has a cell past its last possible column, XFD"},
        {"rowspans over the grid", spanned, Format::Html,
         "the page's table has cells that span more than 16777216 places" + scores},
        {"a cell past the elements", cells, Format::Html, "the page has more than 524288 elements of tables" + scores},
        {"a page past 64 MiB", std::string((std::size_t{64} << 20) + 1, ' '), Format::Html,
         "the page is larger than 64 MiB" + scores},
        {"cells stepping over merged ranges", across, Format::SpreadsheetMl,
         "the sheet's merged cells cover more than 16777216 places" + scores},
    };
    for (const auto& page : hostile)
        ExpectError(Write("hostile", page.bytes).string(), page.format, WorkbookError::Kind::Unreadable,
                    {page.message}, page.what);
    // Nested thousands of elements deep in other markup, a page is read at
    // once: only its tables reach the parser.
    std::string divs = "<html><body>";
    for (int i = 0; i < 200000; ++i)
        divs += "<div><span>";
    divs += "<table><tr><td>1</table>";
    for (int i = 0; i < 200000; ++i)
        divs += "</p>";
    EXPECT_EQ(ReadSheet(Write("divs.html", divs).string(), Format::Html, "").csv, "1\n");
}


// A summary row's cells in a workbook are noted as such: each cell's own
// formula (LibreOffice writes each), or a shared one's, whose later cells
// hold only its number (as Excel writes a formula filled right).
TEST_F(WorkbookTest, CellsOfFormulasOverARangeAreNoted)
{
    const std::string own = Fixture("summary_formulas.xlsx");
    const std::string notes = "D5 RangeSummary, E5 RangeSummary, D6 RangeSummary, E6 RangeSummary";
    EXPECT_EQ(Notes(ReadSheet(own, Format::Xlsx, "")), notes);
    EXPECT_EQ(Notes(ReadSheet(Fixture("summary_formulas.ods"), Format::Ods, "")), notes);
    const std::string shared =
        Rewritten(own, "xl/worksheets/sheet1.xml",
                  {{"<f aca=\"false\">AVERAGE(D2:D3)</f>", "<f t=\"shared\" ref=\"D5:E5\" si=\"0\">AVERAGE(D2:D3)</f>"},
                   {"<f aca=\"false\">AVERAGE(E2:E3)</f>", "<f t=\"shared\" si=\"0\"/>"},
                   {"<f aca=\"false\">SUM(D2:D4)</f>", "<f t=\"shared\" ref=\"D6:E6\" si=\"1\">D2+D3</f>"},
                   {"<f aca=\"false\">SUM(E2:E4)</f>", "<f t=\"shared\" si=\"1\"/>"}});
    EXPECT_EQ(Notes(ReadSheet(shared, Format::Xlsx, "")), "D5 RangeSummary, E5 RangeSummary");
    // .xls: LibreOffice's FORMULA records, one a cell; and Excel's shared
    // formulas (make_biff.py), whose cells name the formula's first cell,
    // its relative rows offsets from each cell's own. The students' totals
    // in it, SUM(D2:E2) shared down, are none, nor are those LibreOffice
    // shares down in exam.xls.
    EXPECT_EQ(Notes(ReadSheet(Fixture("summary_formulas.xls"), Format::Xls, "")), notes);
    EXPECT_EQ(Notes(ReadSheet(Fixture("shared_summary.xls"), Format::Xls, "")), notes);
    const std::string exam = Notes(ReadSheet(Fixture("exam.xls"), Format::Xls, ""));
    EXPECT_EQ(exam.find("RangeSummary"), std::string::npos) << exam;
    EXPECT_NE(exam.find("MergedCopy"), std::string::npos) << exam;
}

// The formulas of a class's or the grade's row of figures, as .xlsx and
// .ods store them, and formulas of a student's row that are none.
TEST(RangeSummaryTest, AFormulaOverARangeSumsTheColumnUp)
{
    const struct {
        const char* formula;
        bool summary;
    } cases[] = {
        {"AVERAGE(D2:D40)", true},
        {"=SUM(D2:D4)", true},
        {"of:=AVERAGE([.D2:.D40])", true},
        {"max(d2:d9)", true},
        {"_xlfn.STDEV.P(A1:A9)", true},
        {"ROUND(AVERAGE(D2:D40),1)", true},
        {"of:=ROUND(AVERAGE([.D2:.D40]);2)", true},
        {"INT(SUM(D2:D4))", true},
        {"SUM(D2,D3)", false},            // cells, no range: a student's total
        {"SUM(D2:F2)", false},            // along the student's own row
        {"SUM($D$2:$F$2)", false},
        {"of:=SUM([.D2:.F2])", false},
        {"SUM(D:D)", true},               // a whole column
        {"AVERAGE(Sheet1.D2:D9)", true},
        {"D2+E2+F2", false},              // a student's total
        {"AVERAGE(D2:D4)+1", false},      // more than the call
        {"ROUND(D2*0.3+E2*0.7,1)", false}, // a student's weighted score
        {"IF(D2:D4,1,0)", false},
        {"ROUND(ROUND(ROUND(ROUND(ROUND(SUM(D2:D4))))))", false}, // deeper than any sheet rounds
        {"", false},
        {"(", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRangeSummary(c.formula), c.summary) << c.formula;
    // Excel 2003 XML's references, relative to the cell, R1C1.
    const struct {
        const char* formula;
        bool summary;
    } r1c1[] = {
        {"=AVERAGE(R[-7]C:R[-1]C)", true},
        {"=SUM(R2C4:R40C4)", true},
        {"=SUM(C[-3]:C[-1])", true}, // whole columns
        {"=SUM(RC[-3]:RC[-1])", false}, // along the student's own row
        {"=SUM(R5C2:R5C4)", false},
    };
    for (const auto& c : r1c1)
        EXPECT_EQ(IsRangeSummary(c.formula, true), c.summary) << c.formula;
}

// The same of an .xls formula's tokens, as LibreOffice and Excel write
// them: ranges (tArea, BIFF8: rows then columns), then the function.
TEST(RangeSummaryTest, AnXlsFormulaOverARangeSumsTheColumnUp)
{
    const auto area = [](int firstRow, int lastRow, int column) {
        return std::string{'\x25', static_cast<char>(firstRow), 0, static_cast<char>(lastRow), 0,
                           static_cast<char>(column), '\xC0', static_cast<char>(column), '\xC0'};
    };
    const auto call = [](int arguments, int function) {
        return std::string{'\x42', static_cast<char>(arguments), static_cast<char>(function), 0};
    };
    const std::string average = area(2, 8, 3) + call(1, 5);
    const struct {
        const char* what;
        std::string tokens;
        bool summary;
    } cases[] = {
        {"AVERAGE(D3:D9)", average, true},
        {"AVERAGE(E3:E4,E8:E9)", area(2, 3, 4) + area(7, 8, 4) + call(2, 5), true},
        {"SUM(D3:D9) as Excel writes it", area(2, 8, 3) + std::string{'\x19', '\x10', 0, 0}, true},
        {"ROUND(AVERAGE(D3:D9),1)", average + std::string{'\x1E', 1, 0} + std::string{'\x41', 27, 0}, true},
        {"SUM(D2:F2), along a row", std::string{'\x25', 1, 0, 1, 0, 3, '\xC0', 5, '\xC0'} + call(1, 4), false},
        {"AVERAGE with the wrong count", area(2, 8, 3) + call(2, 5), false},
        {"IF over a range", area(2, 8, 3) + call(1, 1), false},
        {"more after the call", average + std::string{'\x1E', 1, 0} + std::string{'\x03'}, false},
        {"cut short", average.substr(0, 6), false},
        {"none", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBiffRangeSummary(c.tokens, true), c.summary) << c.what;
    // BIFF5 keeps the relative flags in its rows' top bits; its columns are
    // a byte each.
    const std::string biff5 = std::string{'\x25', 2, '\xC0', 8, '\xC0', 3, 3} + call(1, 5);
    EXPECT_TRUE(IsBiffRangeSummary(biff5, false));
    EXPECT_FALSE(IsBiffRangeSummary(std::string{'\x25', 2, '\xC0', 2, '\xC0', 3, 5} + call(1, 4), false));
}

// A shared formula's tokens (tAreaN), read for the cell in a row that uses
// them: a relative row (bit 14 of its column, BIFF8; bit 15 of the row,
// BIFF5) is an offset from that row, with its sign.
TEST(RangeSummaryTest, ASharedFormulasRowsAreTheCellsOwn)
{
    // One column wide; each row's relative flag given.
    const auto areaN = [](int firstRow, bool firstRelative, int lastRow, bool lastRelative) {
        const auto column = [](bool relative) { return static_cast<char>(relative ? '\xC0' : '\x80'); };
        return std::string{'\x2D',
                           static_cast<char>(firstRow & 0xFF),
                           static_cast<char>((firstRow >> 8) & 0xFF),
                           static_cast<char>(lastRow & 0xFF),
                           static_cast<char>((lastRow >> 8) & 0xFF),
                           0,
                           column(firstRelative),
                           0,
                           column(lastRelative)};
    };
    const std::string average = std::string{'\x42', 1, 5, 0};
    const struct {
        const char* what;
        std::string tokens;
        std::uint32_t row;
        bool summary;
    } cases[] = {
        {"AVERAGE(D2:D3) from D5", areaN(-3, true, -2, true) + average, 4, true},
        {"SUM(D2:F2) filled down, from any row", areaN(0, true, 0, true) + average, 40, false},
        {"SUM(D$2:D4) from D6", areaN(1, false, -2, true) + average, 5, true},
        // The same numbers stored, yet one row: D$2:D2 from row 2.
        {"D$2:D2 from D2", areaN(1, false, 0, true) + average, 1, false},
        {"D$2:D3 from D2, one number for both rows", areaN(1, false, 1, true) + average, 1, true},
        {"absolute D$2:D$2", areaN(1, false, 1, false) + average, 7, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsBiffRangeSummary(c.tokens, true, c.row), c.summary) << c.what;
        // Outside a shared formula tAreaN is no range of this function.
        EXPECT_FALSE(IsBiffRangeSummary(c.tokens, true)) << c.what;
    }
    // BIFF5: 14 bits of row, the column's relative flag (bit 14) and the
    // row's (bit 15), then a byte a column.
    const auto biff5 = [](int firstRow, bool firstRelative, int lastRow, bool lastRelative) {
        const auto flags = [](bool relative) { return relative ? 0xC0 : 0x40; };
        return std::string{'\x2D',
                           static_cast<char>(firstRow & 0xFF),
                           static_cast<char>(((firstRow >> 8) & 0x3F) | flags(firstRelative)),
                           static_cast<char>(lastRow & 0xFF),
                           static_cast<char>(((lastRow >> 8) & 0x3F) | flags(lastRelative)),
                           0,
                           0} +
               std::string{'\x42', 1, 5, 0};
    };
    EXPECT_TRUE(IsBiffRangeSummary(biff5(-3, true, -2, true), false, 4u));
    EXPECT_FALSE(IsBiffRangeSummary(biff5(0, true, 0, true), false, 4u));
    EXPECT_FALSE(IsBiffRangeSummary(biff5(1, false, 0, true), false, 1u)); // D$2:D2 from D2
    EXPECT_TRUE(IsBiffRangeSummary(biff5(1, false, 1, true), false, 1u));  // D$2:D3 from D2
}

} // namespace
} // namespace tallimer::workbook

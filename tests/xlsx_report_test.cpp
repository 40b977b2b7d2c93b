// The analysis workbook as another program reads it: an analysis made from
// real figures is written, read back with openpyxl, and every sheet, cell,
// number format and chart is checked against the figures' texts; and a
// write that fails leaves the destination as it was.

#include "analysis/analysis.h"
#include "analysis/xlsx_report.h"
#include "sheet/results.h"
#include "sheet/statistics.h"
#include "tests/folder_test.h"
#include "tests/xlsx_workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace tallimer::analysis {
namespace {

namespace fs = std::filesystem;

struct ClassScores {
    std::string unit;
    std::vector<double> scores;
    std::uint64_t absent = 0;
};

ClassRow RowOf(const std::string& unit, const std::vector<double>& scores, const BandRule& rule,
               std::uint64_t absent, char decimalMark)
{
    ClassRow row;
    row.unit = unit;
    row.figures = ComputeFigures([&](auto&& take) {
        for (const double score : scores)
            take(score);
    }, rule);
    row.texts = FormatFigures(row.figures, decimalMark);
    row.absent = absent;
    return row;
}

// A subject as the report tool makes one: the classes in order, the whole
// grade's row from all their scores last, the classes ranked.
Subject SubjectOf(const std::string& name, int fullMark, const std::vector<ClassScores>& classes,
                  char decimalMark = '.')
{
    Subject subject;
    subject.name = name;
    subject.rule = BandRule(fullMark);
    std::vector<double> all;
    std::uint64_t absent = 0;
    for (const ClassScores& c : classes) {
        subject.rows.push_back(RowOf(c.unit, c.scores, subject.rule, c.absent, decimalMark));
        all.insert(all.end(), c.scores.begin(), c.scores.end());
        absent += c.absent;
    }
    ClassRow whole = RowOf(std::string(kWholeGrade), all, subject.rule, absent, decimalMark);
    whole.wholeGrade = true;
    subject.rows.push_back(whole);
    RankByMean(subject);
    return subject;
}

// Three subjects marked out of 150, 150 and 100. In 数学 two classes tie;
// 3班 sits an exam without a score; "=1+1" and "@x" look like formulas;
// @x and 4班 first appear in later subjects; 英语's texts have a decimal
// comma, and one of its variances is small enough for exponent form.
Analysis ExamAnalysis()
{
    Analysis analysis;
    analysis.title = "期中考试";
    analysis.subjects.push_back(SubjectOf("语文", 150,
                                          {{"1班", {120, 98.5, 135, 87}, 1},
                                           {"2班", {110, 110.5, 99}, 0},
                                           {"=1+1", {140, 76.5}, 0},
                                           {"3班", {}, 2}}));
    analysis.subjects.push_back(SubjectOf("数学", 150,
                                          {{"1班", {100, 120}, 0},
                                           {"2班", {110, 110}, 0},
                                           {"=1+1", {90}, 0},
                                           {"@x", {150, 149.5}, 0},
                                           {"3班", {}, 1}}));
    analysis.subjects.push_back(SubjectOf("英语", 100,
                                          {{"2班", {59.5, 60, 99}, 0},
                                           {"1班", {100, 100.0001}, 3},
                                           {"4班", {88}, 0},
                                           {"=1+1", {70.25, 80.75}, 0}},
                                          ','));
    return analysis;
}

// The decimals a text shows: the digits after its decimal mark, up to an
// exponent.
std::size_t DecimalsOfText(const std::string& text)
{
    const std::size_t mark = text.find_first_of(".,");
    if (mark == std::string::npos)
        return 0;
    return text.substr(mark + 1).find_first_not_of("0123456789") == std::string::npos
               ? text.size() - mark - 1
               : text.find('E') - mark - 1;
}

// The decimals a number format shows: its zeros after the point.
std::size_t DecimalsOfFormat(const std::string& format)
{
    const std::size_t point = format.find('.');
    if (point == std::string::npos)
        return 0;
    std::size_t zeros = 0;
    while (point + 1 + zeros < format.size() && format[point + 1 + zeros] == '0')
        ++zeros;
    return zeros;
}

double NumberOfText(std::string text)
{
    for (char& c : text)
        if (c == ',')
            c = '.';
    return std::strtod(text.c_str(), nullptr);
}

// Columns of a text in the fixture: each Chinese character two.
std::size_t ColumnsOf(const std::string& text)
{
    std::size_t columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        columns += byte < 0x80 ? 1 : (byte & 0xC0) == 0xC0 ? 2 : 0;
    }
    return columns;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? "|" : "") + parts[i];
    return out;
}

class XlsxReportTest : public FolderTest {
protected:
    // The fixture's workbook, written once and read back.
    const ReadWorkbook& Written()
    {
        if (!read_) {
            WriteWorkbook(analysis_, (dir_ / "分析.xlsx").string());
            read_ = ReadBack(dir_ / "分析.xlsx", dir_);
        }
        return *read_;
    }

    Analysis analysis_ = ExamAnalysis();

private:
    std::optional<ReadWorkbook> read_;
};

TEST_F(XlsxReportTest, SheetsComeInOrderWithFrozenBoldHeaders)
{
    const ReadWorkbook& book = Written();
    ASSERT_EQ(book.error, "");
    EXPECT_EQ(book.names(), (std::vector<std::string>{"汇总", "语文", "数学", "英语"}));

    std::vector<std::string> summaryHeader{"单位名称"};
    for (const Subject& subject : analysis_.subjects)
        summaryHeader.push_back(subject.name);
    std::vector<std::vector<std::string>> headers{summaryHeader};
    for (const Subject& subject : analysis_.subjects) {
        std::vector<std::string> header{"单位名称"};
        for (const std::string& caption : SummaryCaptions(subject))
            header.push_back(caption);
        header.push_back("缺考人数");
        header.push_back("名次");
        headers.push_back(header);
    }
    // 150 marks move the bands' limits: the captions must follow.
    EXPECT_EQ(headers[1][9], "150分及以上");
    EXPECT_EQ(headers[3][9], "100分及以上");

    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
        const ReadSheet& sheet = book.sheets[s];
        EXPECT_EQ(sheet.frozenAt, "A2") << sheet.name;
        for (std::size_t column = 0; column < headers[s].size(); ++column) {
            const ReadCell* cell = sheet.cell(CellName(0, column));
            ASSERT_NE(cell, nullptr) << sheet.name << " " << CellName(0, column);
            EXPECT_EQ(cell->type, "s");
            EXPECT_EQ(cell->value, headers[s][column]);
            EXPECT_TRUE(cell->bold) << sheet.name << " " << CellName(0, column);
        }
        EXPECT_EQ(sheet.cell(CellName(0, headers[s].size())), nullptr) << sheet.name;
        EXPECT_FALSE(sheet.cell("A2")->bold) << sheet.name;
    }
}

// Each figure is the number its text states, shown with the text's
// decimals; the absent count and the rank are numbers; no figure, no cell.
TEST_F(XlsxReportTest, EveryFigureIsTheNumberOfItsText)
{
    const ReadWorkbook& book = Written();
    ASSERT_EQ(book.error, "");
    bool sawExponent = false, sawComma = false, sawTie = false;
    for (const Subject& subject : analysis_.subjects) {
        const ReadSheet* sheet = book.sheet(subject.name);
        ASSERT_NE(sheet, nullptr) << subject.name;
        for (std::size_t r = 0; r < subject.rows.size(); ++r) {
            const ClassRow& row = subject.rows[r];
            const std::string where = subject.name + " " + row.unit;
            const ReadCell* unit = sheet->cell(CellName(r + 1, 0));
            ASSERT_NE(unit, nullptr) << where;
            EXPECT_EQ(unit->type, "s") << where;
            EXPECT_EQ(unit->value, row.unit) << where;
            for (std::size_t i = 0; i < kResultCount; ++i) {
                const std::string& text = row.texts[i];
                const ReadCell* cell = sheet->cell(CellName(r + 1, 1 + i));
                if (text.empty()) {
                    EXPECT_EQ(cell, nullptr) << where << " " << kResultNames[i];
                    continue;
                }
                ASSERT_NE(cell, nullptr) << where << " " << kResultNames[i];
                const std::string figure = where + " " + std::string(kResultNames[i]) + " " + text;
                EXPECT_EQ(cell->type, "n") << figure;
                EXPECT_EQ(std::strtod(cell->value.c_str(), nullptr), NumberOfText(text)) << figure;
                EXPECT_EQ(DecimalsOfFormat(cell->format), DecimalsOfText(text)) << figure << " as " << cell->format;
                EXPECT_EQ(cell->format.find('E') != std::string::npos, text.find('E') != std::string::npos)
                    << figure << " as " << cell->format;
                sawExponent |= text.find('E') != std::string::npos;
                sawComma |= text.find(',') != std::string::npos;
            }
            const ReadCell* absent = sheet->cell(CellName(r + 1, 15));
            ASSERT_NE(absent, nullptr) << where;
            EXPECT_EQ(absent->type, "n");
            EXPECT_EQ(std::strtod(absent->value.c_str(), nullptr), static_cast<double>(row.absent)) << where;
            const ReadCell* rank = sheet->cell(CellName(r + 1, 16));
            if (!row.rank) {
                EXPECT_EQ(rank, nullptr) << where;
                continue;
            }
            ASSERT_NE(rank, nullptr) << where;
            EXPECT_EQ(std::strtod(rank->value.c_str(), nullptr), *row.rank) << where;
            sawTie |= r > 0 && subject.rows[r - 1].rank == row.rank;
        }
        EXPECT_EQ(sheet->cell(CellName(subject.rows.size() + 1, 0)), nullptr) << subject.name;
    }
    // The fixture holds the shapes the texts can take.
    EXPECT_TRUE(sawExponent);
    EXPECT_TRUE(sawComma);
    EXPECT_TRUE(sawTie);
}

TEST_F(XlsxReportTest, SummaryHoldsEachClassMeanInOrderOfFirstAppearance)
{
    const ReadWorkbook& book = Written();
    ASSERT_EQ(book.error, "");
    const ReadSheet& summary = book.sheets.at(0);
    const std::vector<std::string> units{"1班", "2班", "=1+1", "3班", "@x", "4班", "全年级"};
    for (std::size_t r = 0; r < units.size(); ++r) {
        const ReadCell* unit = summary.cell(CellName(r + 1, 0));
        ASSERT_NE(unit, nullptr) << units[r];
        EXPECT_EQ(unit->value, units[r]);
        for (std::size_t j = 0; j < analysis_.subjects.size(); ++j) {
            const Subject& subject = analysis_.subjects[j];
            std::string mean;
            for (const ClassRow& row : subject.rows)
                if (row.unit == units[r])
                    mean = ResultText(row.texts, Result::pjf);
            const ReadCell* cell = summary.cell(CellName(r + 1, j + 1));
            if (mean.empty()) {
                EXPECT_EQ(cell, nullptr) << units[r] << " " << subject.name;
                continue;
            }
            ASSERT_NE(cell, nullptr) << units[r] << " " << subject.name;
            EXPECT_EQ(cell->type, "n");
            EXPECT_EQ(std::strtod(cell->value.c_str(), nullptr), NumberOfText(mean)) << units[r] << " " << subject.name;
            EXPECT_EQ(DecimalsOfFormat(cell->format), DecimalsOfText(mean)) << mean << " as " << cell->format;
        }
    }
    EXPECT_EQ(summary.cell(CellName(units.size() + 1, 0)), nullptr);
}

// A spreadsheet program works out a formula cell, not a text cell: the
// classes named like formulas must be text wherever they stand.
TEST_F(XlsxReportTest, NamesThatLookLikeFormulasStayText)
{
    const ReadWorkbook& book = Written();
    ASSERT_EQ(book.error, "");
    int formulaLike = 0;
    for (const ReadSheet& sheet : book.sheets) {
        for (const auto& [at, cell] : sheet.cells) {
            EXPECT_NE(cell.type, "f") << sheet.name << " " << at;
            if (cell.value == "=1+1" || cell.value == "@x") {
                EXPECT_EQ(cell.type, "s") << sheet.name << " " << at;
                ++formulaLike;
            }
        }
    }
    // "=1+1" in each subject and the summary, "@x" in 数学 and the summary.
    EXPECT_EQ(formulaLike, 3 + 1 + 1 + 1);
}

TEST_F(XlsxReportTest, EachSubjectHasAColumnChartOfItsClassesBands)
{
    const ReadWorkbook& book = Written();
    ASSERT_EQ(book.error, "");
    EXPECT_TRUE(book.sheets.at(0).charts.empty());
    for (const Subject& subject : analysis_.subjects) {
        const ReadSheet* sheet = book.sheet(subject.name);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->charts.size(), 1u) << subject.name;
        const ReadChart& chart = sheet->charts[0];
        EXPECT_EQ(chart.kind, "barChart col clustered");
        EXPECT_EQ(chart.title, subject.name);
        EXPECT_EQ(chart.xTitle, "单位名称");
        EXPECT_EQ(chart.yTitle, "人数");
        // Below the table and the blank row under it.
        EXPECT_EQ(chart.anchor, CellName(subject.rows.size() + 2, 0));
        ASSERT_EQ(chart.seriesCount, 6);
        ASSERT_EQ(chart.series.size(), 6u);
        std::vector<std::string> units;
        for (const ClassRow& row : subject.rows)
            if (!row.wholeGrade)
                units.push_back(row.unit);
        const auto captions = SummaryCaptions(subject);
        for (std::size_t band = 0; band < 6; ++band) {
            const ReadSeries& series = chart.series[band];
            EXPECT_EQ(series.name, captions[static_cast<std::size_t>(kFirstBand) + band]);
            EXPECT_EQ(series.categories, Joined(units)) << subject.name;
            std::vector<std::string> counts;
            for (const ClassRow& row : subject.rows)
                if (!row.wholeGrade)
                    counts.push_back(row.figures.n ? std::to_string(row.figures.bands[band]) + ".0" : "");
            EXPECT_EQ(series.values, Joined(counts)) << subject.name << " band " << band;
        }
    }
}

TEST_F(XlsxReportTest, ColumnsFitTheirLongestText)
{
    const ReadWorkbook& book = Written();
    ASSERT_EQ(book.error, "");
    for (const ReadSheet& sheet : book.sheets) {
        std::map<std::string, std::size_t> longest;
        for (const auto& [at, cell] : sheet.cells) {
            const std::string column = at.substr(0, at.find_first_of("0123456789"));
            // A number shows as its text, which the fixture's figures give.
            std::string shown = cell.value;
            if (cell.type == "n") {
                for (const Subject& subject : analysis_.subjects)
                    for (const ClassRow& row : subject.rows)
                        for (const std::string& text : row.texts)
                            if (!text.empty() && NumberOfText(text) == std::strtod(cell.value.c_str(), nullptr))
                                shown = text;
            }
            longest[column] = std::max(longest[column], ColumnsOf(shown));
        }
        for (const auto& [column, columns] : longest) {
            ASSERT_TRUE(sheet.widths.contains(column)) << sheet.name << " " << column;
            const double width = sheet.widths.at(column);
            EXPECT_GE(width, static_cast<double>(columns)) << sheet.name << " " << column;
            EXPECT_LE(width, static_cast<double>(columns) + 4) << sheet.name << " " << column;
        }
    }
}

// Subjects named as a table's header may name them, and the sheet each
// gets: read back by openpyxl, and each chart's references still reaching
// its own sheet (quoted as the name needs).
TEST_F(XlsxReportTest, SheetNamesFollowTheSpreadsheetRules)
{
    const std::string x40(40, 'x'), y31(31, 'y');
    std::string faces;
    for (int i = 0; i < 16; ++i)
        faces += "😀";
    const std::string fifteenFaces = faces.substr(0, 15 * 4); // 30 UTF-16 units; a 16th makes 32
    const struct {
        std::string subject, sheet;
    } cases[] = {
        {"汇总", "汇总(2)"},
        {"a/b:c*d?[e]\\f", "a_b_c_d__e__f"},
        {"'引号'", "_引号_"},
        {"History", "History(2)"},
        {"", "科目5"},
        {x40, x40.substr(0, 31)},
        {"数学", "数学"},
        {"数学", "数学(2)"},
        {"ABC", "ABC"},
        {"abc", "abc(2)"},
        {y31, y31},
        {y31, y31.substr(0, 28) + "(2)"},
        {faces, fifteenFaces},
        {"it's 成绩", "it's 成绩"},
        {"a\tb", "a_b"},
        {"=SUM(A1)", "=SUM(A1)"},
        {"_x0041_", "＿x0041_"},
    };
    Analysis analysis;
    std::vector<std::string> expected{"汇总"};
    for (const auto& c : cases) {
        analysis.subjects.push_back(SubjectOf(c.subject, 100, {{"1班", {90, 70}, 0}}));
        expected.push_back(c.sheet);
    }
    WriteWorkbook(analysis, (dir_ / "names.xlsx").string());
    const ReadWorkbook book = ReadBack(dir_ / "names.xlsx", dir_);
    ASSERT_EQ(book.error, "");
    ASSERT_EQ(book.names(), expected);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ReadSheet& sheet = book.sheets[i + 1];
        ASSERT_EQ(sheet.charts.size(), 1u) << sheet.name;
        EXPECT_EQ(sheet.charts[0].title, cases[i].subject) << sheet.name;
        EXPECT_EQ(sheet.charts[0].series.at(0).categories, "1班") << sheet.name;
        EXPECT_EQ(sheet.charts[0].series.at(1).values, "1.0") << sheet.name;
    }
}

// XML has no place for a malformed UTF-8 byte, most control characters
// or U+FFFE: a name that holds one still gives a file that loads, with
// U+FFFD in its place. A name that looks like the format's own escape
// reads back as it stands.
TEST_F(XlsxReportTest, NamesReadBackAsTheyStandOrWithReplacementCharacters)
{
    const struct {
        std::string unit, read;
    } cases[] = {
        {"坏\xff名", "坏\uFFFD名"},
        {"截\xe4\xb8", "截\uFFFD\uFFFD"},
        {"x\uFFFEy", "x\uFFFDy"},
        // A control character goes into the chart's copy of the class's
        // name as it is, where XML has no place for it.
        {"a\x01" "b", "a\uFFFDb"},
        {"_x0041_", "_x0041_"},
        {"tab\tand\nline", "tab\tand\nline"},
    };
    std::vector<ClassScores> classes;
    for (const auto& c : cases)
        classes.push_back({c.unit, {80}, 0});
    Analysis analysis;
    analysis.title = "\xfe";
    analysis.subjects.push_back(SubjectOf("科\xff", 100, classes));
    WriteWorkbook(analysis, (dir_ / "bytes.xlsx").string());
    const ReadWorkbook book = ReadBack(dir_ / "bytes.xlsx", dir_);
    ASSERT_EQ(book.error, "");
    EXPECT_EQ(book.names(), (std::vector<std::string>{"汇总", "科_"}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(book.sheets.at(0).cells.at(CellName(i + 1, 0)).value, cases[i].read);
        EXPECT_EQ(book.sheets.at(1).cells.at(CellName(i + 1, 0)).value, cases[i].read);
    }
    EXPECT_EQ(book.sheets.at(0).cells.at("B1").value, "科\uFFFD");
}

// A write that fails (before the file is made, or while libxlsxwriter
// fills it) says why in one line and leaves the folder as it was: an
// earlier workbook whole, no part of the new one anywhere.
TEST_F(XlsxReportTest, FailedWriteLeavesTheFolderAsItWas)
{
    const std::string earlier = "an earlier workbook";
    // The files of a folder and their sizes.
    const auto listing = [](const fs::path& folder) {
        std::map<std::string, std::uintmax_t> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = entry.file_size();
        return files;
    };

    // A folder that does not exist.
    {
        const fs::path path = dir_ / "missing" / "out.xlsx";
        try {
            WriteWorkbook(analysis_, path.string());
            ADD_FAILURE() << "written into a missing folder";
        } catch (const ReportWriteError& error) {
            EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
        }
        EXPECT_FALSE(fs::exists(dir_ / "missing"));
    }

    // A read-only file system and a full one, each holding an earlier
    // workbook at the path.
    const struct {
        const char* what;
        int error;
        bool readOnly;
    } cases[] = {
        {"read-only file system", EROFS, true},
        {"full disk", ENOSPC, false},
    };
    for (const auto& c : cases) {
        const fs::path folder = dir_ / (c.readOnly ? "ro" : "full");
        SmallDisk disk(folder, "256k");
        if (!disk.mounted())
            GTEST_SKIP() << "a tmpfs cannot be mounted here (" << disk.reason() << "): the test needs root";
        std::ofstream(folder / "out.xlsx", std::ios::binary) << earlier;
        if (c.readOnly) {
            ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
        } else {
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        }
        const auto before = listing(folder);
        try {
            WriteWorkbook(analysis_, (folder / "out.xlsx").string());
            ADD_FAILURE() << "written onto a " << c.what;
        } catch (const ReportWriteError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(std::strerror(c.error)), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find((folder / "out.xlsx").string()), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
        EXPECT_EQ(listing(folder), before) << c.what;
        EXPECT_EQ(ReadFile(folder / "out.xlsx"), earlier) << c.what;
    }
}

// A workbook written where one stood replaces it whole and keeps its
// permissions; a new one gets the permissions any new file gets.
TEST_F(XlsxReportTest, WritingReplacesAnEarlierWorkbook)
{
    const fs::path path = dir_ / "out.xlsx";
    std::ofstream(path, std::ios::binary) << "an earlier workbook";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const mode_t mask = umask(027);
    WriteWorkbook(analysis_, path.string());
    WriteWorkbook(analysis_, (dir_ / "new.xlsx").string());
    umask(mask);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(fs::status(dir_ / "new.xlsx").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"new.xlsx", "out.xlsx"}));
    EXPECT_EQ(ReadBack(path, dir_).names(), (std::vector<std::string>{"汇总", "语文", "数学", "英语"}));
}

} // namespace
} // namespace tallimer::analysis

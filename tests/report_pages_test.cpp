// The printed analysis as its readers get it: the PDF file's text as
// pdftotext reads it, its pages as pdfinfo counts them, its fonts as
// pdffonts lists them and its first page as pdftoppm draws it.
//
// The same checks run twice: in a program with Qt, on what WritePdf
// writes, and in a program without it (TALLIMER_PDF_THROUGH_MODULE), on
// what the PDF module writes for it, as for the report tool.

#include "analysis/analysis.h"
#include "analysis/pdf_write_error.h"
#include "sheet/results.h"
#include "sheet/statistics.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef TALLIMER_PDF_THROUGH_MODULE
#include "analysis/pdf_loader.h"
#else
#include "analysis/pdf_file.h"
#include "analysis/report_pages.h"

#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <memory>
#include <stdexcept>
#endif

namespace tallimer::analysis {
namespace {

namespace fs = std::filesystem;

void WriteReport(const Analysis& analysis, const std::string& path)
{
#ifdef TALLIMER_PDF_THROUGH_MODULE
    WritePdfThroughModule(analysis, path);
#else
    WritePdf(analysis, path);
#endif
}

// ---- The analysis of a made-up exam, from real figures ----

// Scores of one class, the same on every run: around two thirds of the
// paper, in half marks, one at the full mark.
std::vector<double> ClassScores(int fullMark, unsigned seed, std::size_t count)
{
    std::vector<double> scores;
    std::uint32_t state = seed * 2654435761u + 12345u;
    const auto uniform = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) % 10001) / 10000;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const double share = 0.3 + 0.7 * (uniform() + uniform()) / 2;
        scores.push_back(static_cast<double>(static_cast<int>(share * fullMark * 2)) / 2);
    }
    if (!scores.empty())
        scores.front() = fullMark;
    return scores;
}

ClassRow RowOf(std::string unit, const std::vector<double>& scores, const BandRule& rule, std::uint64_t absent)
{
    ClassRow row;
    row.unit = std::move(unit);
    row.figures = ComputeFigures(
        [&](auto& take) {
            for (const double score : scores)
                take(score);
        },
        rule);
    row.texts = FormatFigures(row.figures, '.');
    row.absent = absent;
    return row;
}

constexpr std::size_t kClasses = 60; // enough that every table goes on to a second page

// Three subjects of sixty classes, and the whole grade under each. One
// class sat no paper of English.
Analysis ExamAnalysis()
{
    Analysis analysis;
    analysis.title = "2026年秋季期中考试 初二年级成绩分析";
    analysis.stamp = "2026-11-20 9:30:05";
    const struct {
        const char* name;
        int fullMark;
    } subjects[] = {{"语文", 150}, {"数学", 150}, {"英语", 100}};
    for (std::size_t s = 0; s < std::size(subjects); ++s) {
        Subject subject;
        subject.name = subjects[s].name;
        subject.rule = BandRule(subjects[s].fullMark);
        std::vector<double> grade;
        std::uint64_t gradeAbsent = 0;
        for (std::size_t c = 1; c <= kClasses; ++c) {
            const bool noneSat = s == 2 && c == 13;
            const std::size_t sat = noneSat ? 0 : 28 + (c * 7) % 19;
            const std::uint64_t absent = noneSat ? 45 : c % 3;
            const std::vector<double> scores =
                ClassScores(subjects[s].fullMark, static_cast<unsigned>(s * 1000 + c), sat);
            std::string unit = "初二(";
            unit += std::to_string(c);
            unit += ")班";
            subject.rows.push_back(RowOf(std::move(unit), scores, subject.rule, absent));
            grade.insert(grade.end(), scores.begin(), scores.end());
            gradeAbsent += absent;
        }
        subject.rows.push_back(RowOf(std::string(kWholeGrade), grade, subject.rule, gradeAbsent));
        subject.rows.back().wholeGrade = true;
        RankByMean(subject);
        analysis.subjects.push_back(std::move(subject));
    }
    return analysis;
}

// ---- What the poppler tools read from a PDF file ----

using Tokens = std::vector<std::string>;

Tokens Split(const std::string& line)
{
    Tokens tokens;
    std::istringstream words(line);
    for (std::string word; words >> word;)
        tokens.push_back(word);
    return tokens;
}

// Runs a poppler tool on a file of folder; its output, or a failure.
std::string Poppler(const fs::path& folder, std::vector<std::string> args)
{
    ProcessOptions options;
    options.folder = folder;
    options.env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    const Outcome outcome = RunProcess(std::move(args), options);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
}

// The text of each page, laid out as on the page, its blanks squeezed.
struct PdfText {
    std::vector<std::string> pages;
    std::vector<std::vector<Tokens>> lines; // of each page

    // The first page (from 0) with a line of exactly these tokens.
    std::optional<std::size_t> PageOfLine(const Tokens& tokens) const
    {
        for (std::size_t page = 0; page < lines.size(); ++page)
            if (std::find(lines[page].begin(), lines[page].end(), tokens) != lines[page].end())
                return page;
        return std::nullopt;
    }
};

PdfText ReadText(const fs::path& pdf)
{
    const std::string text = Poppler(pdf.parent_path(), {"/usr/bin/pdftotext", "-layout", "-enc", "UTF-8",
                                                         pdf.string(), "-"});
    PdfText read;
    std::istringstream pages(text);
    for (std::string page; std::getline(pages, page, '\f');) {
        std::istringstream lines(page);
        std::string squeezed;
        std::vector<Tokens> tokens;
        for (std::string line; std::getline(lines, line);) {
            tokens.push_back(Split(line));
            for (const std::string& token : tokens.back())
                squeezed += token + ' ';
            squeezed += '\n';
        }
        read.pages.push_back(squeezed);
        read.lines.push_back(std::move(tokens));
    }
    // pdftotext ends every page with a form feed, the last one too.
    if (!read.pages.empty() && Split(read.pages.back()).empty()) {
        read.pages.pop_back();
        read.lines.pop_back();
    }
    return read;
}

std::size_t PdfInfoPages(const fs::path& pdf)
{
    const std::string info = Poppler(pdf.parent_path(), {"/usr/bin/pdfinfo", pdf.string()});
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Pages:", 0) == 0)
            return std::stoul(line.substr(6));
    ADD_FAILURE() << "pdfinfo names no page count:\n" << info;
    return 0;
}

// pdffonts' table: a header, a line of dashes that marks the columns, and
// a font a line; the columns' texts by the dashes' places.
std::vector<Tokens> PdfFonts(const fs::path& pdf)
{
    const std::string listing = Poppler(pdf.parent_path(), {"/usr/bin/pdffonts", pdf.string()});
    std::istringstream lines(listing);
    std::string line;
    std::getline(lines, line);
    std::string dashes;
    std::getline(lines, dashes);
    std::vector<std::pair<std::size_t, std::size_t>> columns;
    for (std::size_t at = dashes.find('-'); at != std::string::npos; at = dashes.find('-', at)) {
        const std::size_t end = std::min(dashes.find(' ', at), dashes.size());
        columns.emplace_back(at, end - at);
        at = end;
    }
    std::vector<Tokens> fonts;
    while (std::getline(lines, line)) {
        Tokens font;
        for (const auto& [at, size] : columns) {
            const std::string cell = at < line.size() ? line.substr(at, size) : "";
            const Tokens words = Split(cell);
            font.push_back(words.empty() ? "" : words.front());
        }
        fonts.push_back(font);
    }
    return fonts;
}

// A row of a subject's table as pdftotext lays it out: the unit, the
// figures' texts (none for a class without scores), then the absent count
// and the rank where the table has them.
Tokens RowTokens(const ClassRow& row, bool absentColumn, bool rankColumn)
{
    Tokens tokens{row.unit};
    for (const std::string& text : row.texts)
        if (!text.empty())
            tokens.push_back(text);
    if (absentColumn)
        tokens.push_back(std::to_string(row.absent));
    if (rankColumn && row.rank)
        tokens.push_back(std::to_string(*row.rank));
    return tokens;
}

std::string PageNumber(std::size_t page, std::size_t pages)
{
    std::string text = "第 ";
    text += std::to_string(page);
    text += " 页，共 ";
    text += std::to_string(pages);
    text += " 页";
    return text;
}

std::string Heading(const Subject& subject, bool continued)
{
    std::string heading = subject.name;
    heading += "（满分 ";
    heading += std::to_string(subject.rule.fullMark());
    heading += continued ? "，续）" : "）";
    return heading;
}

// A word of the PDF with its box, as pdftotext -bbox gives it, in points
// from the page's top left.
struct PdfWord {
    std::string text;
    double left, top, right, bottom;
    double middle() const { return (left + right) / 2; }
};

std::vector<std::vector<PdfWord>> ReadWords(const fs::path& pdf)
{
    const std::string html = Poppler(pdf.parent_path(), {"/usr/bin/pdftotext", "-bbox", pdf.string(), "-"});
    std::vector<std::vector<PdfWord>> pages;
    std::istringstream lines(html);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos)
            pages.emplace_back();
        const std::size_t open = line.find("<word ");
        const std::size_t end = line.find("</word>");
        if (open == std::string::npos || end == std::string::npos || pages.empty())
            continue;
        const auto number = [&](const char* name) {
            const std::size_t at = line.find(std::string(name) + "=\"", open);
            return at == std::string::npos ? -1.0 : std::stod(line.substr(at + std::strlen(name) + 2));
        };
        const std::size_t text = line.find('>', open) + 1;
        pages.back().push_back(
            {line.substr(text, end - text), number("xMin"), number("yMin"), number("xMax"), number("yMax")});
    }
    return pages;
}

#ifdef TALLIMER_PDF_THROUGH_MODULE

// ---- The module in a program without Qt ----

bool QtLoaded()
{
    return ReadFile("/proc/self/maps").find("libQt6") != std::string::npos;
}

// Before all the other tests, which load the module.
class PdfModuleTest : public FolderTest {};

TEST_F(PdfModuleTest, LoadsQtOnlyForAReportAndLeavesTheProgramAsItWas)
{
    ASSERT_FALSE(QtLoaded()) << "Qt came in before any report was asked for";
    ASSERT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    Analysis analysis = ExamAnalysis();
    analysis.subjects.resize(1);
    WriteReport(analysis, (dir_ / "report.pdf").string());
    EXPECT_TRUE(QtLoaded());
    EXPECT_EQ(ReadFile(dir_ / "report.pdf").substr(0, 5), "%PDF-");
    // The platform was chosen for Qt alone, and the C library's locale is
    // what the program had set.
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
}

#endif

// ---- The whole analysis, written once for the checks below ----

class PdfReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new FolderFixture;
        analysis_ = new Analysis(ExamAnalysis());
        pdf_ = new fs::path(folder_->path / "成绩分析.pdf");
        WriteReport(*analysis_, pdf_->string());
        text_ = new PdfText(ReadText(*pdf_));
    }
    static void TearDownTestSuite()
    {
        delete text_;
        delete pdf_;
        delete analysis_;
        delete folder_;
    }

    // A scratch folder for the suite, removed after it.
    struct FolderFixture {
        FolderFixture()
        {
            std::string templ = (fs::temp_directory_path() / "tallimer-pdf-XXXXXX").string();
            if (mkdtemp(templ.data()))
                path = templ;
        }
        ~FolderFixture() { fs::remove_all(path); }
        fs::path path;
    };

    static inline FolderFixture* folder_ = nullptr;
    static inline Analysis* analysis_ = nullptr;
    static inline fs::path* pdf_ = nullptr;
    static inline PdfText* text_ = nullptr;
};

TEST_F(PdfReportTest, EveryClassRowHoldsItsFiguresInTheirColumns)
{
    for (const Subject& subject : analysis_->subjects)
        for (const ClassRow& row : subject.rows)
            EXPECT_TRUE(text_->PageOfLine(RowTokens(row, true, true)))
                << subject.name << ": no line reads " << ::testing::PrintToString(RowTokens(row, true, true));
}

TEST_F(PdfReportTest, TablesGoOnToNewPagesUnderTheirHeaderAndHeading)
{
    for (const Subject& subject : analysis_->subjects) {
        std::set<std::size_t> pages;
        for (const ClassRow& row : subject.rows)
            if (const auto page = text_->PageOfLine(RowTokens(row, true, true)))
                pages.insert(*page);
        ASSERT_GE(pages.size(), 2u) << subject.name << "'s table takes one page: nothing to see it go on";
        for (const std::size_t page : pages) {
            EXPECT_NE(text_->pages[page].find("单位名称"), std::string::npos)
                << subject.name << ": no header on page " << page + 1;
            const std::string heading = Heading(subject, page != *pages.begin());
            EXPECT_NE(text_->pages[page].find(heading), std::string::npos)
                << "page " << page + 1 << " has no " << heading << ":\n" << text_->pages[page];
        }
    }
}

// The band captions follow each subject's full mark: a chart's captions
// stand under its bars, in order.
TEST_F(PdfReportTest, ChartsCaptionTheBandsOfTheirFullMark)
{
    for (const Subject& subject : analysis_->subjects) {
        const auto captions = SummaryCaptions(subject);
        const Tokens bands(captions.begin() + static_cast<std::ptrdiff_t>(kFirstBand), captions.end());
        bool found = false;
        for (const auto& page : text_->lines)
            for (const Tokens& line : page)
                found = found || std::search(line.begin(), line.end(), bands.begin(), bands.end()) != line.end();
        EXPECT_TRUE(found) << subject.name << ": no chart captions " << ::testing::PrintToString(bands);
    }
}

// Over each bar stands its band's count: read from the page, the figure
// centred over a caption and nearest above it (none in the chart of a
// class without scores). All the charts together give each class's six
// counts, under the captions of its subject's full mark.
TEST_F(PdfReportTest, ChartsCountTheClassesInEachBand)
{
    // A chart as one line: "caption count" for each bar, or the caption
    // alone.
    std::multiset<std::string> expected;
    std::set<std::string> firstCaptions;
    for (const Subject& subject : analysis_->subjects) {
        const auto captions = SummaryCaptions(subject);
        firstCaptions.insert(captions[static_cast<std::size_t>(kFirstBand)]);
        for (const ClassRow& row : subject.rows) {
            std::string chart;
            for (std::size_t i = 0; i < kBandCount; ++i) {
                chart += captions[static_cast<std::size_t>(kFirstBand) + i];
                if (row.figures.n > 0)
                    chart += ' ' + std::to_string(row.figures.bands[i]);
                chart += "; ";
            }
            expected.insert(chart);
        }
    }

    std::multiset<std::string> read;
    for (const std::vector<PdfWord>& words : ReadWords(*pdf_)) {
        for (const PdfWord& first : words) {
            if (!firstCaptions.count(first.text))
                continue;
            // The captions: this word and the words after it on its line.
            std::vector<const PdfWord*> line;
            for (const PdfWord& word : words)
                if (std::abs(word.top - first.top) < 0.5 && word.left >= first.left)
                    line.push_back(&word);
            std::sort(line.begin(), line.end(),
                      [](const PdfWord* a, const PdfWord* b) { return a->left < b->left; });
            line.resize(std::min(line.size(), kBandCount));
            std::string chart;
            for (const PdfWord* caption : line) {
                const PdfWord* count = nullptr;
                for (const PdfWord& word : words)
                    if (std::abs(word.middle() - caption->middle()) < 0.5 && word.bottom <= caption->top &&
                        (!count || word.bottom > count->bottom))
                        count = &word;
                chart += caption->text + (count ? ' ' + count->text : "") + "; ";
            }
            read.insert(chart);
        }
    }
    std::vector<std::string> missing;
    std::set_difference(expected.begin(), expected.end(), read.begin(), read.end(), std::back_inserter(missing));
    std::vector<std::string> unexpected;
    std::set_difference(read.begin(), read.end(), expected.begin(), expected.end(), std::back_inserter(unexpected));
    EXPECT_EQ(read.size(), expected.size());
    EXPECT_TRUE(missing.empty() && unexpected.empty())
        << missing.size() << " charts not found, the first: " << (missing.empty() ? "" : missing.front()) << '\n'
        << unexpected.size() << " charts read otherwise, the first: " << (unexpected.empty() ? "" : unexpected.front());
}

TEST_F(PdfReportTest, EveryPageNumberedOfAllOfThem)
{
    const std::size_t pages = PdfInfoPages(*pdf_);
    ASSERT_EQ(text_->pages.size(), pages);
    for (std::size_t page = 0; page < pages; ++page)
        EXPECT_NE(text_->pages[page].find(PageNumber(page + 1, pages)), std::string::npos)
            << "page " << page + 1 << ":\n" << text_->pages[page];
}

TEST_F(PdfReportTest, TitleAndTimeStampOverTheFirstPage)
{
    ASSERT_FALSE(text_->pages.empty());
    const std::string& first = text_->pages.front();
    EXPECT_NE(first.find(analysis_->title), std::string::npos) << first;
    EXPECT_NE(first.find(analysis_->stamp), std::string::npos) << first;
    EXPECT_LT(first.find(analysis_->title), first.find(Heading(analysis_->subjects.front(), false)));
}

TEST_F(PdfReportTest, FontsAreEmbedded)
{
    const std::vector<Tokens> fonts = PdfFonts(*pdf_);
    ASSERT_FALSE(fonts.empty());
    for (const Tokens& font : fonts) {
        ASSERT_GE(font.size(), 6u);
        EXPECT_EQ(font[3], "yes") << font[0] << " is not embedded";
        EXPECT_EQ(font[5], "yes") << font[0] << " has no map to Unicode: its text cannot be searched or copied";
    }
}

// ---- A write that fails ----

// A folder that the report cannot be written into, with a report of an
// earlier run in it.
class UnwritableFolder {
public:
    enum class Why { ReadOnly, Full };

    UnwritableFolder(const fs::path& where, Why why) : disk_(where, why == Why::Full ? "64k" : "1m"), where_(where)
    {
        if (!disk_.mounted()) {
            // A folder without write permission does as well, for all
            // but the super-user.
            if (why == Why::ReadOnly && geteuid() != 0) {
                fs::create_directories(where);
                std::ofstream(where / "report.pdf") << "earlier";
                usable_ = chmod(where.c_str(), 0555) == 0;
                reason_ = "cannot take the write permission away";
            } else {
                reason_ = "cannot mount a tmpfs here: " + disk_.reason();
            }
            return;
        }
        std::ofstream(where / "report.pdf") << "earlier";
        usable_ = why == Why::Full ||
                  mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        reason_ = "cannot make the tmpfs read-only";
    }
    ~UnwritableFolder() { chmod(where_.c_str(), 0755); }

    bool usable() const { return usable_; }
    const std::string& reason() const { return reason_; }

private:
    SmallDisk disk_;
    fs::path where_;
    bool usable_ = false;
    std::string reason_;
};

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class PdfWriteFailureTest : public FolderTest {};

TEST_F(PdfWriteFailureTest, LeavesTheEarlierReportAndNothingElse)
{
    const Analysis analysis = ExamAnalysis();
    const struct {
        UnwritableFolder::Why why;
        const char* name;
    } cases[] = {{UnwritableFolder::Why::ReadOnly, "read-only"}, {UnwritableFolder::Why::Full, "full"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / c.name;
        const UnwritableFolder unwritable(folder, c.why);
        if (!unwritable.usable()) {
            std::cout << "[ SKIPPED  ] a " << c.name << " folder: " << unwritable.reason() << '\n';
            continue;
        }
        const std::string path = (folder / "report.pdf").string();
        try {
            WriteReport(analysis, path);
            ADD_FAILURE() << "the report was written";
        } catch (const PdfWriteError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
        EXPECT_EQ(Names(folder), std::set<std::string>{"report.pdf"});
        EXPECT_EQ(ReadFile(folder / "report.pdf"), "earlier");
    }
}

#ifndef TALLIMER_PDF_THROUGH_MODULE

// ---- The pages drawn, and the window's page of one class ----

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override { application_ = std::make_unique<QGuiApplication>(argc_, argv_); }
    void TearDown() override { application_.reset(); }

private:
    char name_[20] = "report_pages_test";
    char* argv_[2] = {name_, nullptr};
    int argc_ = 1;
    std::unique_ptr<QGuiApplication> application_;
};
[[maybe_unused]] ::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplication);

TEST_F(PdfReportTest, FirstPageDrawsToAPicture)
{
    const fs::path png = folder_->path / "first.png";
    Poppler(folder_->path, {"/usr/bin/pdftoppm", "-r", "50", "-png", "-f", "1", "-l", "1", "-singlefile",
                            pdf_->string(), (folder_->path / "first").string()});
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png.string())));
    // An A4 page at 50 dots an inch, with ink on it.
    EXPECT_NEAR(image.width(), 413, 2);
    EXPECT_NEAR(image.height(), 585, 2);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 160;
    EXPECT_GT(inked, image.width() * image.height() / 50);
}

// One class, as the window prints it: one subject, one row.
Analysis ClassAnalysis(std::string title, std::string subject, std::uint64_t absent, std::optional<int> rank)
{
    Analysis analysis;
    analysis.title = std::move(title);
    analysis.stamp = "2026-11-20 9:30:05";
    Subject one;
    one.name = std::move(subject);
    one.rule = BandRule(150);
    one.rows.push_back(RowOf("初二(3)班", ClassScores(150, 3, 41), one.rule, absent));
    one.rows.back().rank = rank;
    analysis.subjects.push_back(std::move(one));
    return analysis;
}

class ClassPageTest : public FolderTest {};

// Each figure beside its caption, as the window's form has them.
TEST_F(ClassPageTest, OnePageWithTheFiguresTheClassHas)
{
    const struct {
        Analysis analysis;
        std::string title;
        std::string heading;
    } cases[] = {
        {ClassAnalysis("", "", 0, std::nullopt), "初二(3)班", "满分 150"},
        {ClassAnalysis("初二(3)班 数学", "数学", 2, 7), "初二(3)班 数学", "数学（满分 150）"},
        {ClassAnalysis("初二(3)班 英语", "英语", 1, std::nullopt), "初二(3)班 英语", "英语（满分 150）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const fs::path pdf = dir_ / "class.pdf";
        {
            QPdfWriter writer(QString::fromStdString(pdf.string()));
            PaintClass(writer, c.analysis);
        }
        const PdfText text = ReadText(pdf);
        ASSERT_EQ(text.pages.size(), 1u);
        const std::string& page = text.pages.front();
        EXPECT_NE(page.find(c.title), std::string::npos) << page;
        EXPECT_NE(page.find(c.heading), std::string::npos) << page;
        EXPECT_NE(page.find(PageNumber(1, 1)), std::string::npos) << page;
        const Subject& subject = c.analysis.subjects.front();
        const ClassRow& row = subject.rows.front();
        std::vector<Tokens> pairs;
        const auto captions = SummaryCaptions(subject);
        for (std::size_t i = 0; i < captions.size(); ++i)
            pairs.push_back({captions[i], row.texts[i]});
        if (row.absent > 0)
            pairs.push_back({"缺考人数", std::to_string(row.absent)});
        if (row.rank)
            pairs.push_back({"名次", std::to_string(*row.rank)});
        for (const Tokens& pair : pairs) {
            bool found = false;
            for (const Tokens& line : text.lines.front())
                found = found || std::search(line.begin(), line.end(), pair.begin(), pair.end()) != line.end();
            EXPECT_TRUE(found) << "no line reads " << pair[0] << ' ' << pair[1] << ":\n" << page;
        }
        EXPECT_EQ(page.find("缺考") != std::string::npos, row.absent > 0) << page;
        EXPECT_EQ(page.find("名次") != std::string::npos, row.rank.has_value()) << page;
    }
}

TEST_F(ClassPageTest, RefusesMoreThanOneRow)
{
    Analysis analysis = ClassAnalysis("", "", 0, std::nullopt);
    analysis.subjects.front().rows.push_back(analysis.subjects.front().rows.front());
    QPdfWriter writer(QString::fromStdString((dir_ / "class.pdf").string()));
    EXPECT_THROW(PaintClass(writer, analysis), std::invalid_argument);
}

#endif

} // namespace
} // namespace tallimer::analysis

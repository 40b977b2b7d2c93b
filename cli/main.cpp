// tallimer-report: the figures of the window for scores kept in files.
//
// A run reads its inputs, computes the figures, writes its whole output and
// only then, when asked, saves the block to the record file: so an output
// that cannot be written leaves the record file untouched, and the exit
// status always says what was done.

#include "base/build_settings.h"
#include "base/csv_cell.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "base/utf8.h"
#include "analysis/analysis.h"
#include "analysis/one_point_table.h"
#include "analysis/pdf_loader.h"
#include "analysis/xlsx_loader.h"
#include "cli/errors.h"
#include "cli/exam_analysis.h"
#include "cli/input.h"
#include "cli/output_destinations.h"
#include "cli/score_lines.h"
#include "cli/shown_text.h"
#include "cli/table.h"
#include "cli/table_source.h"
#include "record/record.h"
#include "record/record_file.h"
#include "record/regional.h"
#include "record/timestamp.h"
#include "sheet/results.h"
#include "sheet/sheet.h"
#include "sheet/statistics.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <deque>
#include <clocale>
#include <fcntl.h>
#include <filesystem>
#include <getopt.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tallimer;
using cli::Tr;

// The --help text, which help2man makes the manual pages of: each form of
// the command stays on one line, as help2man takes only such lines into
// the synopsis.
const char* HelpText()
{
    return Tr(R"(Usage: tallimer-report [--json | --csv] [--unit NAME] [--full-mark M] [--decimal-mark M] [--record FILE] [FILE ...]
  or:  tallimer-report --column COL [--group COL] [--header] [--skip N] [--tab | --delimiter C] [--absent LIST] [--sheet S] [--subjects] [--total] [--rates LIST] [--step N] [--json | --csv] [--one-point FILE] [--xlsx FILE] [--pdf FILE [--title TEXT]] [--full-mark M] [--decimal-mark M] [--verbose] [--record FILE] [FILE ...]

Computes the exam statistics of the scores in each FILE, one score per line,
in order; with no FILE, or where FILE is -, reads standard input from where
it stands (a second - reads on from where the first stopped). A line ends at
LF or CR LF; a line that is blank once characters of code 32 or below are
trimmed from both ends is skipped. Every other line is one score, exactly as
the window would take it, with the decimal mark of the regional settings
(LC_ALL, LC_NUMERIC, LANG). A UTF-8 byte-order mark before a file's first
line is passed over; a line with a NUL byte, or longer than 1 MiB, is no
score.

Tables (spreadsheet exports):
  --column COL   read the scores from column COL of a delimited table: a
                 header name or a number from 1; quoting as RFC 4180. With
                 names, the header is the first row, within the first 20,
                 that holds every column named: a title above it is passed
                 over. A name the header holds twice is to be given by its
                 number. Several subjects: names or numbers between commas
                 (--column 语文,数学,英语), a report per subject and group
  --subjects     every subject: each column whose cells are scores, absent
                 marks and blanks (not the group column, nor one of numbers
                 that identify, named as 学号 and 考号 are, nor a total or a
                 rank: 总分, 总成绩, 合计, 名次, 排名, 班排 ...); --verbose
                 names the subjects and the columns passed over
  --group COL    one report per value of column COL, in the order the
                 values first appear, each over its scores in file order;
                 the value is the report's unit name, and the groups are
                 ranked by mean within each subject (ties share a rank)
  --total        after the groups, a report of the whole grade (全年级): all
                 rows of the subject, of every sheet read
  --rates LIST   the lines of 优秀, 良好 and 低分 as shares of the full
                 mark in percent (default 优秀=85,良好=75,低分=40; 及格 is
                 the pass line, 60): 优秀率 and 良好率 are the shares of the
                 students with a score at or above their lines, 低分率 below
                 its line; a share from 0 to 100, 优秀 not below 良好
  --step N       the segments of the spread, N points wide from the full
                 mark down (150-140, 140-130 ... the lowest open below);
                 default 10, below every full mark
  --header       the first row is the header (implied by a column name)
  --skip N       pass over N rows first (a title above a header of numbered
                 columns)
  --tab          cells are separated by tabs, as copied from a spreadsheet
  --delimiter C  cells are separated by the character C; a full-width "，"
                 will do (default ",", or where the first row with any of
                 them has no ",", a tab or ";"; a tab for UTF-16 text)
  --absent LIST  the texts of a score cell that mark an absent student,
                 between commas (default 缺考,缺,缺席,免考; '' for none): such a
                 cell, like an empty one, is counted as absent and not
                 scored; full-width digits, "．" and "－" read as ASCII ones
  --sheet S      of a workbook: the sheet named S, or the S-th from 1,
                 hidden sheets counted (default the first sheet not hidden
                 that holds the columns named; a hidden sheet is read only
                 when named); several between commas, or all (each sheet
                 not hidden that holds the columns named): without --group
                 each sheet's name is its rows' group, a sheet per class
  --verbose      say on standard error how many rows above the header were
                 passed over, and which sheet of a workbook was read
  Workbooks (.xlsx, .ods, .xls) are read as they are, not only their CSV
  exports: each cell as stored, a formula by its last computed value, a
  cell merged down over several rows (a class over its students) in each
  of those rows. A date, Boolean or error cell where a score is read is a
  problem named by its sheet and cell. A web page or an Excel 2003 XML
  workbook saved as .xls (as school systems export tables) is read as a
  workbook, by what it holds: each table of the page, or each worksheet,
  is a sheet.
  A table's encoding is decided where it starts: a UTF-8 byte-order mark,
  or first characters past ASCII that are valid UTF-8, make it UTF-8; a
  UTF-16 byte-order mark, UTF-16; any other is read as GB18030 (of which
  GBK is a part). A row of blank cells is passed over. A row with text in
  more cells than the header has, an empty group cell (a summary row), a
  score cell that is no score, a header name or group value not valid in
  the encoding are each a problem of the run: every one is named, up to 20.
  A NUL byte, a cell longer than 1 MiB or a row longer than 16 MiB stops the
  run where it stands.

Output (UTF-8):
  by default     the 22-line report block of a save, time-stamped now
  --json         one JSON object on one line: "count", the number of
                 scores; "total", "mean", "pass_rate", "highest", "lowest",
                 "variance" and "std_dev", each as its exact text (null for
                 no scores); "bands", the six bands from the top down, each
                 with its limits "from" and "to" (null where it is open)
                 and its "count"; with
                 --group, an array of such objects with "unit" first; for
                 a table, "absent" gives the absent students; with
                 --group, "rank" the group's rank (null for the whole
                 grade); of several subjects, an array with "subject";
                 for a table, after these: "excellent_count",
                 "excellent_rate", "good_count", "good_rate", "pass_count",
                 "low_count", "low_rate" (rates in percent of the students
                 with a score); with --group, "mean_gap" (the group's mean
                 less the whole grade's), "mean_gap_rate" (that gap in
                 percent of the whole grade's mean) and "rate_ranks" (by
                 each rate, the fewest first for "low"); "difficulty" (the
                 mean over the full mark), "discrimination" (the mean of
                 the top 27 % of the scores less that of the bottom 27 %,
                 rounded half up to whole students, over the full mark;
                 null below 2 students), and "segments", from the top down,
                 each with "from", "to" (null where open), "count" and
                 "cumulative", the count from the top
  --csv          a summary table, one row per report under a header row of
                 the captions, in UTF-8 with a byte-order mark and CR LF, as
                 spreadsheet programs on Chinese systems read it; for a
                 table, a column 缺考人数 gives the absent students, with
                 --group a column 名次 the ranks, of several subjects a
                 second column 科目; for a table, then the counts and rates
                 of 三率一分, 均分差, 超均率 and the ranks by rate (with
                 --group), 难度, 区分度 and the segments' counts; where their
                 full marks differ, the
                 bands are named by shares of the full mark; a name that
                 would be taken for a formula (=, +, -, @ first) gets a
                 leading apostrophe
  --unit NAME    the unit name of the block (once; not with --group)
  --full-mark M  the paper is marked out of M, a whole number from 10 to
                 1000 (default 100): the pass line is 60 % of M, the bands
                 start at 60, 70, 80, 90 and 100 % of M and their captions
                 say so; with --json each object also gives "full_mark" and
                 "above_full_mark", the number of scores above M. For
                 several subjects, a list: 语文=150,数学=150,100 (a bare
                 number for the rest)
  --decimal-mark M  the decimal mark of the scores read and the figures
                 written, "." or ",", whatever the regional settings say
  --xlsx FILE    also write the analysis as a workbook FILE: a sheet 汇总 of
                 each group's mean per subject, then a sheet per subject
                 with its groups' figures as numbers, absent counts and
                 ranks (the whole grade last) and a chart of the bands,
                 then a sheet per subject, "数学 分析", of its 三率一分, its
                 segments with a stacked chart of the classes, and how
                 many reach each segment; with it, no report blocks are
                 printed unless asked for
  --pdf FILE     also write the analysis as an A4 report FILE to print: per
                 subject a table of the groups and a chart of each group's
                 bands, then its 三率一分 table and a chart of each group's
                 segments, page numbers and the time stamp; with it, no report
                 blocks are printed unless asked for
                 Of both, FILE - is standard output (not a terminal); a
                 link is written through to its file, and a file written
                 over keeps its owner and permissions; a folder, a device
                 or a FIFO is refused
  --one-point FILE  also write FILE.csv or FILE.xlsx, the whole grade's
                 一分一段 per subject: every score that occurs from the
                 highest down, with its count (人数), the count at it or
                 above (累计人数) and that count's share of the students
                 with a score (累计比例, percent); an .xlsx has a sheet per
                 subject, and --xlsx's workbook gains the same sheets
  --title TEXT   the printed report's title (default the table's file name,
                 and for a workbook the sheet's name)
  --record FILE  once the output is written, also appends the blocks to the
                 GBK record file FILE (once, not empty), after a header, as
                 the window's first save does (of several subjects, each
                 block's unit names the group and the subject, 一班 数学);
                 FILE is created if missing, nothing in it is rewritten,
                 other writers of FILE wait their turn, and a failed save
                 leaves FILE byte for byte as it was
  -h, --help     this text, then exit
  --version      the version and the licence, then exit

Exit status:
  0   done
  1   a score is not valid; standard error names it as FILE:LINE: MESSAGE
      (- for standard input; in tables FILE:LINE: column NAME: MESSAGE, LINE
      where the row starts, every problem of the table on a line of its
      own, up to 20, then how many more), or a table's row is malformed, or
      a file is no table (a PDF document, UTF-16 text without its mark, a
      damaged workbook), or a table has no scores under its header;
      nothing is printed or saved
  2   an input cannot be read, memory ran out, or standard output cannot be
      written: standard error says which, with the system's reason, and
      nothing is saved; or the output was written but the record file could
      not be saved: standard error names the file and the system's reason,
      and the file is as it was
  64  the command line is not understood, names a column a table does not
      have (the message lists its columns), or names as an output
      (--record, --xlsx, --pdf) a file that is also an input or another
      output; nothing is read, printed or saved

Examples: one report per class of the mathematics column, into the record:
  tallimer-report --column 数学 --group 班级 --record 成绩记录.txt 期末.csv
and the same from the sheet 期末 of a workbook, as a summary table:
  tallimer-report --column 数学 --group 班级 --sheet 期末 --csv 成绩.xlsx
and every subject with the whole grade, Chinese and mathematics out of 150:
  tallimer-report --subjects --group 班级 --total --full-mark 语文=150,数学=150,100 --xlsx 分析.xlsx 成绩.xlsx
)");
}

// A message quotes what the user and the files gave (a header name, a
// sheet's name, a file name): each line of it is shown by the one rule of
// the tool's terminal output, so that no escape sequence, bell or
// reversing character of a file reaches the terminal. Text already shown
// so passes through unchanged.
std::string ShownMessage(std::string_view message)
{
    std::string shown;
    for (std::size_t start = 0;;) {
        const std::size_t end = message.find('\n', start);
        shown += cli::ShownText(message.substr(start, end - start));
        if (end == std::string_view::npos)
            return shown;
        shown += '\n';
        start = end + 1;
    }
}

// Every message of the tool goes through here, as one line (and a hint
// for a mistake of the command line). A bad score or row names its place
// first, FILE:LINE:, as a compiler's messages do, so that editors and
// scripts can go there; any other message starts with the tool's name.
void Say(const Error& error)
{
    const std::string message = ShownMessage(error.what());
    switch (error.status()) {
    case ExitStatus::BadInput:
        std::fprintf(stderr, "%s\n", message.c_str());
        break;
    case ExitStatus::Usage:
        std::fprintf(stderr, "tallimer-report: %s\n%s\n", message.c_str(), Tr("Try 'tallimer-report --help'."));
        break;
    default:
        std::fprintf(stderr, "tallimer-report: %s\n", message.c_str());
    }
}

// Finds the message catalogue: share/locale beside the program's folder,
// else where the package installs it.
void BindCatalogue()
{
    std::error_code error;
    const std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "share" / "locale";
    const bool found = !error && std::filesystem::is_directory(beside, error);
    bindtextdomain(cli::kTextDomain, found ? beside.c_str() : TALLIMER_LOCALE_DIR);
    // The tool writes UTF-8 whatever the locale's character set.
    bind_textdomain_codeset(cli::kTextDomain, "UTF-8");
}

// Writes all of text to standard output.
void WriteOut(std::string_view text)
{
    try {
        WriteAll(STDOUT_FILENO, text);
    } catch (const SystemError& e) {
        throw EWriteError(Tr("standard output: %1", {e.what()}));
    }
}

// A JSON string that a terminal shows as text: every control character,
// C0, DEL and C1 alike, and the characters that change the layout around
// them (U+202E, U+2028), in the \u form, and a byte that is no UTF-8 as
// U+FFFD, which JSON can hold.
std::string JsonText(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const Utf8Sequence sequence = ReadUtf8(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (sequence.length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        } else if (sequence.code < 0x20 || (sequence.code >= 0x7f && sequence.code <= 0x9f) ||
                   IsLayoutControl(sequence.code)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(sequence.code));
            out += escaped;
        } else {
            out.append(text.substr(i, sequence.length));
        }
        i += sequence.length;
    }
    return out + '"';
}

// One report: its unit, its fourteen texts, and what the full mark adds.
struct Report {
    std::string unit;
    ResultTexts texts;
    std::int64_t aboveFullMark = 0;
    std::optional<std::uint64_t> absent; // a table's: rows without a score
    std::string subject;                 // of a run of several subjects
    std::optional<int> rank;             // of a class, by mean in its subject
    BandRule rule{BandRule::kDefaultFullMark};
    // Of a table's run: the row and its subject, with the figures beyond
    // the fourteen.
    const analysis::Subject* analysed = nullptr;
    const analysis::ClassRow* row = nullptr;
};

// What the reports of a run say beyond their figures.
struct ReportShape {
    bool units = false;    // grouped, or with the whole grade: "unit"
    bool subjects = false; // several subjects: "subject", 科目
    bool ranks = false;    // grouped: "rank", 名次
    bool fullMark = false; // --full-mark given: "full_mark", "above_full_mark"
    bool examFigures = false; // a table's: the figures beyond the fourteen
};

// The fourteen figures as JSON fields: the number of scores and the bands'
// counts as numbers, the other figures as their exact texts (null with no
// scores), the bands as a list from the top down, each with its limits
// (null where a band is open) and its count.
void AppendFigureFields(std::string& out, const Report& report)
{
    const auto count = [](const std::string& text) { return text.empty() ? std::string("0") : text; };
    out += "\"count\":" + count(ResultText(report.texts, Result::ckrs));
    for (std::size_t i = 1; i < static_cast<std::size_t>(kFirstBand); ++i) {
        out += ",\"";
        out += kResultDescriptions[i].jsonKey;
        out += "\":";
        out += report.texts[i].empty() ? std::string("null") : JsonText(report.texts[i]);
    }
    out += ",\"bands\":[";
    for (std::size_t band = 0; band < kBandCount; ++band) {
        out += band ? ",{\"from\":" : "{\"from\":";
        out += band + 1 < kBandCount ? BandLimitText(report.rule, band) : std::string("null");
        out += ",\"to\":";
        out += band > 0 ? BandLimitText(report.rule, band - 1) : std::string("null");
        out += ",\"count\":";
        out += count(report.texts[static_cast<std::size_t>(kFirstBand) + band]);
        out += '}';
    }
    out += ']';
}

// The figures beyond the fourteen as JSON fields, after those: each
// rate's count and share ("pass_rate" is among the fourteen), and when
// grouped the gap to the whole grade and the ranks by rate; the paper's
// difficulty and discrimination; the segments from the top down, each
// with its limits (null where open), its count and the count from the top.
void AppendExamFields(std::string& out, const analysis::Subject& subject, const analysis::ClassRow& row,
                      const ReportShape& shape)
{
    const auto text = [](const std::string& figure) { return figure.empty() ? std::string("null") : JsonText(figure); };
    for (const analysis::RateDescription& rate : analysis::kRateDescriptions) {
        const analysis::ClassRow::RateFigure& figure = row.rates[static_cast<std::size_t>(rate.id)];
        out += ",\"";
        out += rate.jsonName;
        out += "_count\":";
        out += std::to_string(figure.count);
        if (rate.id != analysis::Rate::Pass) {
            out += ",\"";
            out += rate.jsonName;
            out += "_rate\":";
            out += text(figure.text);
        }
    }
    if (shape.ranks) {
        out += ",\"mean_gap\":" + text(row.meanGap);
        out += ",\"mean_gap_rate\":" + text(row.meanGapRate);
        out += ",\"rate_ranks\":{";
        for (const analysis::RateDescription& rate : analysis::kRateDescriptions) {
            const std::optional<int>& rank = row.rates[static_cast<std::size_t>(rate.id)].rank;
            if (rate.id != analysis::Rate::Excellent)
                out += ',';
            out += '"';
            out += rate.jsonName;
            out += "\":";
            out += rank ? std::to_string(*rank) : std::string("null");
        }
        out += '}';
    }
    out += ",\"difficulty\":" + text(row.difficulty);
    out += ",\"discrimination\":" + text(row.discrimination);
    out += ",\"segments\":[";
    for (std::size_t i = 0; i < subject.segments.size() && i < row.segments.size(); ++i) {
        const analysis::SegmentLimits& limits = subject.segments[i];
        out += i ? ",{\"from\":" : "{\"from\":";
        out += limits.from ? std::to_string(*limits.from) : std::string("null");
        out += ",\"to\":";
        out += limits.to ? std::to_string(*limits.to) : std::string("null");
        out += ",\"count\":";
        out += std::to_string(row.segments[i].count);
        out += ",\"cumulative\":";
        out += std::to_string(row.segments[i].cumulative);
        out += '}';
    }
    out += ']';
}

// The fields of a report's JSON object, without its braces. The full mark
// is said only when it was given, so that the objects of a plain run stay
// as they always were.
std::string JsonFields(const Report& report, const ReportShape& shape)
{
    std::string out;
    if (shape.units) {
        out += "\"unit\":";
        out += JsonText(report.unit);
        out += ',';
    }
    if (shape.subjects) {
        out += "\"subject\":";
        out += JsonText(report.subject);
        out += ',';
    }
    AppendFigureFields(out, report);
    if (shape.fullMark) {
        out += ",\"full_mark\":";
        out += std::to_string(report.rule.fullMark());
        out += ",\"above_full_mark\":";
        out += std::to_string(report.aboveFullMark);
    }
    if (report.absent) {
        out += ",\"absent\":";
        out += std::to_string(*report.absent);
    }
    if (shape.ranks)
        out += ",\"rank\":" + (report.rank ? std::to_string(*report.rank) : std::string("null"));
    if (shape.examFigures && report.row)
        AppendExamFields(out, *report.analysed, *report.row, shape);
    return out;
}

struct Options {
    bool json = false;
    bool csv = false;
    std::optional<std::string> unit;
    std::optional<std::string> record;
    std::optional<std::string> column;
    std::optional<std::string> group;
    std::optional<std::string> delimiter;
    std::optional<std::string> fullMarkText;
    cli::FullMarks fullMarks;
    std::vector<std::string> subjects; // --column's list
    bool allSubjects = false;
    bool wholeGrade = false;
    std::optional<std::string> title;
    std::optional<std::string> xlsx;
    std::optional<std::string> pdf;
    std::optional<std::string> onePoint;
    std::optional<std::string> ratesText;
    std::optional<std::string> stepText;
    analysis::ExamRules rules;
    std::optional<std::string> absent;
    std::optional<std::string> sheet;
    std::optional<std::string> skipText;
    std::optional<std::string> decimalMark;
    bool header = false;
    bool tab = false;
    bool verbose = false;
    std::vector<std::string> names;
};

// The long options, in the order of the help text. The short -h is the
// only short one: the others are words a user reads back in a script.
enum OptionId : int {
    kHelpOption = 'h',
    kVersionOption = 256,
    kJsonOption,
    kCsvOption,
    kHeaderOption,
    kTabOption,
    kUnitOption,
    kRecordOption,
    kColumnOption,
    kGroupOption,
    kDelimiterOption,
    kFullMarkOption,
    kAbsentOption,
    kSheetOption,
    kSkipOption,
    kDecimalMarkOption,
    kVerboseOption,
    kSubjectsOption,
    kTotalOption,
    kTitleOption,
    kXlsxOption,
    kPdfOption,
    kRatesOption,
    kStepOption,
    kOnePointOption,
};
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {"json", no_argument, nullptr, kJsonOption},
    {"csv", no_argument, nullptr, kCsvOption},
    {"header", no_argument, nullptr, kHeaderOption},
    {"tab", no_argument, nullptr, kTabOption},
    {"unit", required_argument, nullptr, kUnitOption},
    {"record", required_argument, nullptr, kRecordOption},
    {"column", required_argument, nullptr, kColumnOption},
    {"group", required_argument, nullptr, kGroupOption},
    {"delimiter", required_argument, nullptr, kDelimiterOption},
    {"full-mark", required_argument, nullptr, kFullMarkOption},
    {"absent", required_argument, nullptr, kAbsentOption},
    {"sheet", required_argument, nullptr, kSheetOption},
    {"skip", required_argument, nullptr, kSkipOption},
    {"decimal-mark", required_argument, nullptr, kDecimalMarkOption},
    {"verbose", no_argument, nullptr, kVerboseOption},
    {"subjects", no_argument, nullptr, kSubjectsOption},
    {"total", no_argument, nullptr, kTotalOption},
    {"xlsx", required_argument, nullptr, kXlsxOption},
    {"pdf", required_argument, nullptr, kPdfOption},
    {"title", required_argument, nullptr, kTitleOption},
    {"rates", required_argument, nullptr, kRatesOption},
    {"step", required_argument, nullptr, kStepOption},
    {"one-point", required_argument, nullptr, kOnePointOption},
    {nullptr, 0, nullptr, 0},
};

// The option's name as the user would write it in full.
std::string LongName(int id)
{
    for (const option* o = kLongOptions; o->name; ++o)
        if (o->val == id)
            return std::string("--") + o->name;
    return "-" + std::string(1, static_cast<char>(id));
}

// The message for an argument getopt_long did not take: an abbreviation
// that fits more than one option names them, anything else is unknown.
std::string RejectedOption(std::string_view arg)
{
    if (arg.starts_with("--")) {
        const std::string_view name = arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos
                                                                                            : arg.find('=') - 2);
        std::string fits;
        int count = 0;
        for (const option* o = kLongOptions; o->name; ++o)
            if (!name.empty() && std::string_view(o->name).starts_with(name)) {
                fits += (count++ ? ", --" : "--") + std::string(o->name);
                if (name == o->name)
                    count = 1;
            }
        if (count > 1)
            return Tr("option --%1 is ambiguous: it could be %2", {name, fits});
    }
    return Tr("unknown option %1", {arg});
}

// What --version says: the program, its version, its rights and licence.
std::string VersionText()
{
    return std::string("tallimer-report (Tallimer) ") + build::kVersion + '\n' + build::kRightsText + '\n' +
           build::kLicenseText + '\n';
}

// The options, or nothing when the run ends here (help, version). Throws
// UsageError.
std::optional<Options> ParseArguments(int argc, char** argv)
{
    Options options;
    // The tool says its own mistakes, in the words and the exit status its
    // help gives; a leading ':' tells a missing value from an unknown option.
    opterr = 0;
    optind = 0;
    for (;;) {
        const int id = getopt_long(argc, argv, ":h", kLongOptions, nullptr);
        if (id == -1)
            break;
        switch (id) {
        case kHelpOption:
            WriteOut(HelpText());
            return std::nullopt;
        case kVersionOption:
            WriteOut(VersionText());
            return std::nullopt;
        case kJsonOption: options.json = true; continue;
        case kCsvOption: options.csv = true; continue;
        case kHeaderOption: options.header = true; continue;
        case kTabOption: options.tab = true; continue;
        case kVerboseOption: options.verbose = true; continue;
        case kSubjectsOption: options.allSubjects = true; continue;
        case kTotalOption: options.wholeGrade = true; continue;
        case ':':
            throw cli::UsageError(Tr("%1 needs a value", {LongName(optopt)}));
        case '?':
            // A short option's letter is in optopt; a long one's word (or
            // its value where it takes none) is the argument just passed.
            if (optopt > 0 && optopt < 256)
                throw cli::UsageError(Tr("unknown option %1", {"-" + std::string(1, static_cast<char>(optopt))}));
            throw cli::UsageError(RejectedOption(argv[optind - 1]));
        default:
            break;
        }
        const std::string option = LongName(id);
        std::string value = optarg;
        std::optional<std::string>* slot = id == kUnitOption        ? &options.unit
                                           : id == kRecordOption    ? &options.record
                                           : id == kColumnOption    ? &options.column
                                           : id == kGroupOption     ? &options.group
                                           : id == kDelimiterOption ? &options.delimiter
                                           : id == kAbsentOption    ? &options.absent
                                           : id == kSheetOption     ? &options.sheet
                                           : id == kSkipOption      ? &options.skipText
                                           : id == kDecimalMarkOption ? &options.decimalMark
                                           : id == kTitleOption     ? &options.title
                                           : id == kXlsxOption      ? &options.xlsx
                                           : id == kPdfOption       ? &options.pdf
                                           : id == kRatesOption     ? &options.ratesText
                                           : id == kStepOption      ? &options.stepText
                                           : id == kOnePointOption  ? &options.onePoint
                                                                      : &options.fullMarkText;
        if (*slot)
            throw cli::UsageError(Tr("%1 is given twice", {option}));
        if ((id == kRecordOption || id == kXlsxOption || id == kPdfOption || id == kOnePointOption) && value.empty())
            throw cli::UsageError(Tr("%1 needs a file name", {option}));
        if ((id == kColumnOption || id == kGroupOption) && value.empty())
            throw cli::UsageError(Tr("%1 needs a column name or number", {option}));
        // One character of the command line's UTF-8: a full-width comma
        // is as good a delimiter as an ASCII one.
        if (id == kDelimiterOption &&
            (value.empty() || !IsUtf8(value) || ReadUtf8(value, 0).length != value.size()))
            throw cli::UsageError(Tr("--delimiter needs one character"));
        if (id == kDecimalMarkOption && value != "." && value != ",")
            throw cli::UsageError(Tr("--decimal-mark needs . or ,"));
        *slot = std::move(value);
    }
    for (int i = optind; i < argc; ++i)
        options.names.emplace_back(argv[i]);
    if (options.allSubjects && options.column)
        throw cli::UsageError(Tr("--subjects and --column do not go together: --subjects takes every column of scores"));
    if (options.column)
        for (std::string_view list = *options.column;;) {
            const std::size_t comma = list.find(',');
            const std::string_view name = TrimBlanks(list.substr(0, comma));
            if (name.empty())
                throw cli::UsageError(Tr("--column needs a column name or number"));
            options.subjects.emplace_back(name);
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
    const bool table = options.column || options.allSubjects;
    if (!table && (options.wholeGrade || options.xlsx || options.pdf || options.title))
        throw cli::UsageError(Tr("--total, --xlsx, --pdf and --title analyse tables: they need --column or --subjects"));
    if (!table && (options.onePoint || options.ratesText || options.stepText))
        throw cli::UsageError(Tr("--rates, --step and --one-point analyse tables: they need --column or --subjects"));
    if (options.title && !options.pdf)
        throw cli::UsageError(Tr("--title names the printed report: it needs --pdf"));
    // A workbook's sheets read at once are groups of their own, a sheet per
    // class, as a group column's values are.
    const bool sheetGroups = options.sheet && cli::SheetList::Parse(*options.sheet).many();
    if (options.wholeGrade && !options.group && !sheetGroups)
        throw cli::UsageError(Tr("--total adds the whole grade to the groups: it needs --group or --sheet with several sheets"));
    if (sheetGroups && options.unit)
        throw cli::UsageError(Tr("--unit and several sheets do not go together: each sheet's unit is its name"));
    if (!table && (options.group || options.header || options.tab || options.delimiter || options.absent ||
                   options.sheet || options.skipText))
        throw cli::UsageError(
            Tr("--group, --header, --tab, --delimiter, --absent, --sheet and --skip read tables: they need --column"));
    if (options.group && options.unit)
        throw cli::UsageError(Tr("--unit and --group do not go together: each group's unit is its value"));
    if (options.tab && options.delimiter)
        throw cli::UsageError(Tr("--tab and --delimiter do not go together"));
    if (options.json && options.csv)
        throw cli::UsageError(Tr("--json and --csv do not go together"));
    if (options.delimiter && (*options.delimiter == "\"" || *options.delimiter == "\n" || *options.delimiter == "\r"))
        throw cli::UsageError(Tr("--delimiter cannot be a quote or a line break"));
    if (options.fullMarkText) {
        options.fullMarks = cli::FullMarks::Parse(*options.fullMarkText);
        if (!table && !options.fullMarks.bySubject.empty())
            throw cli::UsageError(Tr("--full-mark names subjects only for tables: give one number"));
    }
    if (options.ratesText)
        options.rules.lines = cli::ParseRateLines(*options.ratesText);
    if (options.stepText)
        options.rules.step = cli::ParseStep(*options.stepText, options.fullMarks);
    if (options.onePoint && !cli::EndsWith(*options.onePoint, ".csv") && !cli::EndsWith(*options.onePoint, ".xlsx"))
        throw cli::UsageError(Tr("--one-point writes a .csv or an .xlsx file: name it FILE.csv or FILE.xlsx"));
    if (options.skipText) {
        const std::string& text = *options.skipText;
        if (text.empty() || text.size() > 9 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw cli::UsageError(Tr("--skip needs a number of rows"));
    }
    if (options.names.empty())
        options.names.emplace_back("-");
    return options;
}

// The band captions of a summary table whose subjects have other full
// marks: by the share of the full mark each band starts at.
std::array<std::string, kResultCount> SharedCaptions(const std::vector<Report>& reports)
{
    const BandRule& first = reports.empty() ? BandRule(BandRule::kDefaultFullMark) : reports.front().rule;
    std::array<std::string, kResultCount> captions = CaptionsFor(first).summary;
    const bool mixed = std::any_of(reports.begin(), reports.end(),
                                   [&](const Report& report) { return report.rule.fullMark() != first.fullMark(); });
    if (mixed) {
        captions = CaptionsFor(BandRule(100)).summary;
        // Built anew, piece by piece: g++ 12 at -O3 warns of an overlap
        // that cannot be in an in-place replace here.
        constexpr std::string_view kPoints = "分";
        for (std::size_t i = static_cast<std::size_t>(kFirstBand); i < kResultCount; ++i) {
            std::string shown;
            std::string_view rest = captions[i];
            for (std::size_t at; (at = rest.find(kPoints)) != std::string_view::npos;) {
                shown.append(rest.substr(0, at));
                shown += '%';
                rest.remove_prefix(at + kPoints.size());
            }
            shown.append(rest);
            captions[i] = std::move(shown);
        }
    }
    return captions;
}

// The unit name of a report's block: of a run of several subjects, the
// group and the subject, "一班 数学".
std::string BlockUnit(const Report& report, const ReportShape& shape)
{
    if (!shape.subjects)
        return report.unit;
    std::string unit = report.unit;
    if (!unit.empty())
        unit += ' ';
    return unit + report.subject;
}

// The summary table of --csv: a header row of the captions, then a row for
// each report. UTF-8 with a byte-order mark: spreadsheet programs on
// Chinese systems (Excel, WPS, LibreOffice) take the mark as the encoding,
// and unlike GBK it holds any unit name; CR LF ends the rows, as those
// programs write them. A unit or subject that would be taken for a formula
// is written as text.
std::string CsvTable(const std::vector<Report>& reports, const ReportShape& shape)
{
    const auto cell = [](std::string_view text) {
        std::string quoted;
        AppendCsvCell(quoted, text);
        return quoted;
    };
    analysis::SummaryShape summary;
    summary.subject = shape.subjects;
    summary.absent = !reports.empty() && reports.front().absent.has_value();
    summary.rank = shape.ranks;
    summary.examFigures = shape.examFigures;
    // The segments of every subject, under their captions: subjects of
    // one full mark share them, others add their own.
    for (const Report& report : reports)
        if (report.analysed)
            for (const analysis::SegmentLimits& segment : report.analysed->segments)
                if (std::find(summary.segments.begin(), summary.segments.end(), segment.caption) ==
                    summary.segments.end())
                    summary.segments.push_back(segment.caption);
    const std::vector<analysis::SummaryColumn> columns = analysis::SummaryColumns(SharedCaptions(reports), summary);
    std::string out = "\xEF\xBB\xBF";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c)
            out += ',';
        out += columns[c].caption;
    }
    out += "\r\n";
    for (const Report& report : reports) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                out += ',';
            switch (columns[c].kind) {
            case analysis::SummaryColumn::Kind::Unit:
                out += cell(analysis::SafeCellText(report.unit));
                break;
            case analysis::SummaryColumn::Kind::Subject:
                out += cell(analysis::SafeCellText(report.subject));
                break;
            case analysis::SummaryColumn::Kind::Figure:
                out += cell(report.texts[columns[c].figure]);
                break;
            case analysis::SummaryColumn::Kind::Absent:
                out += std::to_string(report.absent.value_or(0));
                break;
            case analysis::SummaryColumn::Kind::Rank:
                if (report.rank)
                    out += std::to_string(*report.rank);
                break;
            default:
                if (report.row) {
                    const analysis::SummaryCell shown = analysis::CellOf(*report.analysed, *report.row, columns[c]);
                    out += shown.type == analysis::SummaryCell::Type::Count ? std::to_string(shown.count)
                                                                            : cell(shown.text);
                }
                break;
            }
        }
        out += "\r\n";
    }
    return out;
}

// The absent marks of --absent: texts between commas, blanks trimmed;
// none for an empty value.
std::vector<std::string> AbsentMarks(std::string_view text)
{
    std::vector<std::string> marks;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view mark = TrimBlanks(text.substr(0, comma));
        if (!mark.empty())
            marks.emplace_back(mark);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return marks;
}

// A whole run; throws the Error that ends it.
void Run(const Options& options)
{
    // Only a report block carries a time stamp: JSON and CSV written to the
    // terminal need the decimal mark alone, and the date and time
    // conventions are not read for them.
    // A run that writes a workbook writes no report blocks unless asked.
    const bool blocksOut = !(options.json || options.csv || options.xlsx || options.pdf);
    const bool stamped = options.record || blocksOut || options.pdf;
    RegionalSettings settings = stamped ? ReadRegionalSettings() : ReadNumberSettings();
    if (options.decimalMark)
        settings.decimalMark = (*options.decimalMark)[0];
    std::deque<cli::Input> inputs;
    std::vector<Report> reports;
    ReportShape shape;
    shape.fullMark = options.fullMarkText.has_value();
    // An output that is also an input would be written over what is read
    // (a record file read while it grows, a table replaced by its own
    // analysis): refused before anything is read.
    cli::OutputDestinations destinations;
    if (options.record)
        destinations.Add("--record", *options.record, false);
    if (options.xlsx)
        destinations.Add("--xlsx", *options.xlsx, true);
    if (options.pdf)
        destinations.Add("--pdf", *options.pdf, true);
    if (options.onePoint)
        destinations.Add("--one-point", *options.onePoint, true);
    destinations.CheckNames(options.names, options.json ? "--json" : options.csv ? "--csv" : nullptr);
    for (const std::string& name : options.names)
        inputs.emplace_back(name);
    destinations.CheckInputs(inputs);
    cli::CheckEachFileOnce(inputs);
    analysis::Analysis exam;
    std::string sheetName; // of the first input, when it is a workbook
    if (options.column || options.allSubjects) {
        cli::ExamOptions exam_options;
        cli::TableOptions& table = exam_options.table;
        table.group = options.group;
        table.header = options.header;
        if (options.tab)
            table.delimiter = "\t";
        else
            table.delimiter = options.delimiter;
        if (options.skipText)
            table.skip = std::stoull(*options.skipText);
        if (options.absent)
            table.absent = AbsentMarks(*options.absent);
        table.sheet = options.sheet.value_or("");
        table.sheetName = &sheetName;
        std::vector<std::string> notes;
        if (options.verbose)
            table.notes = &notes;
        std::vector<std::string> warnings;
        table.warnings = &warnings;
        exam_options.subjects = options.subjects;
        exam_options.allSubjects = options.allSubjects;
        exam_options.wholeGrade = options.wholeGrade;
        exam_options.fullMarks = options.fullMarks;
        exam_options.rules = options.rules;
        exam_options.examFigures =
            options.json || options.csv || options.onePoint || options.xlsx || options.pdf;
        // The notes come first, whether the table is read through or not:
        // a header found lower than meant explains a column's messages.
        const auto sayNotes = [&] {
            for (const std::vector<std::string>* said : {&notes, &warnings})
                for (const std::string& note : *said)
                    std::fprintf(stderr, "tallimer-report: %s\n", ShownMessage(note).c_str());
        };
        try {
            exam = cli::AnalyseTables(inputs, exam_options, settings.decimalMark);
        } catch (const Error&) {
            sayNotes();
            throw;
        }
        sayNotes();
        const bool grouped = options.group || cli::SheetList::Parse(table.sheet).many();
        shape.units = grouped;
        shape.ranks = grouped;
        shape.subjects = options.allSubjects || options.subjects.size() > 1;
        shape.examFigures = exam_options.examFigures;
        for (const analysis::Subject& subject : exam.subjects)
            for (const analysis::ClassRow& row : subject.rows) {
                reports.push_back({grouped ? row.unit : options.unit.value_or(""), row.texts,
                                   row.figures.aboveFullMark, row.absent, subject.name, row.rank, subject.rule,
                                   &subject, &row});
            }
    } else {
        const BandRule rule(options.fullMarks.fallback);
        cli::Scores scores(inputs, settings.decimalMark);
        const Figures figures = ComputeFigures(scores, rule);
        reports.push_back({options.unit.value_or(""), FormatFigures(figures, settings.decimalMark),
                           figures.aboveFullMark, std::nullopt, {}, std::nullopt, rule});
    }

    const std::string stamp = stamped ? FormatTimeStamp(NowLocal(), settings) : std::string();
    std::vector<ReportBlock> blocks;
    if (options.record)
        for (const Report& each : reports)
            blocks.push_back(MakeReportBlock(each.texts, BlockUnit(each, shape), stamp, each.rule));
    // A unit shown on the terminal has its control characters escaped, as
    // the tool's messages have; the record file gets it as it is.
    std::string out;
    if (options.json && (shape.units || shape.subjects)) {
        out = "[";
        for (std::size_t i = 0; i < reports.size(); ++i) {
            out += i ? ",{" : "{";
            out += JsonFields(reports[i], shape) + '}';
        }
        out += "]\n";
    } else if (options.json) {
        out = '{' + JsonFields(reports.front(), shape) + "}\n";
    } else if (options.csv) {
        out = CsvTable(reports, shape);
    } else if (blocksOut) {
        for (const Report& each : reports)
            for (const std::string& line :
                 MakeReportBlock(each.texts, cli::ShownText(BlockUnit(each, shape)), stamp, each.rule))
                out += line + '\n';
    }
    WriteOut(out);
    exam.stamp = stamp;
    // The printed report is titled by the table's file name, and the
    // sheet's name for a workbook (which of its sheets was read), unless
    // named.
    exam.title = std::filesystem::path(options.names.front()).filename().string();
    if (!sheetName.empty()) {
        exam.title += " \u00b7 ";
        exam.title += sheetName;
    }
    exam.title = options.title.value_or(exam.title);
    exam.onePointSheets = options.onePoint.has_value();
    if (options.xlsx)
        analysis::WriteWorkbookThroughModule(exam, *options.xlsx);
    if (options.pdf)
        analysis::WritePdfThroughModule(exam, *options.pdf);
    if (options.onePoint && cli::EndsWith(*options.onePoint, ".csv")) {
        analysis::WriteOnePointCsv(exam, *options.onePoint);
    } else if (options.onePoint) {
        exam.onePointOnly = true;
        analysis::WriteWorkbookThroughModule(exam, *options.onePoint);
    }

    if (options.record) {
        Record record;
        const std::string path = std::filesystem::absolute(*options.record).lexically_normal().string();
        try {
            SaveResults(record, blocks, [&](const std::string&) { return std::optional<std::string>(path); });
        } catch (const RecordWriteError& e) {
            throw cli::RecordError(Tr("%1: \"%2\": %3.", {cli::Tr(e.what()), path, SystemReason(e.error())}));
        } catch (const Error& e) {
            throw cli::RecordError(ErrorBoxTextInLanguage(e.what()));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A closed standard output must not lend its number to a file the tool
    // opens; held by /dev/null read-only, writing to it still fails.
    if (fcntl(STDOUT_FILENO, F_GETFD) < 0)
        (void)open("/dev/null", O_RDONLY);
    // A broken pipe and the file-size limit are errors to report, not
    // reasons to die.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Messages in the user's language: the catalogue beside the program
    // (share/locale above its folder) when there is one, so that a build
    // tree or a moved installation speaks as the package does.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    BindCatalogue();
    // Every failure ends the run here, as its message and its exit status.
    const auto fail = [](const Error& error) {
        Say(error);
        return static_cast<int>(error.status());
    };
    try {
        if (const std::optional<Options> options = ParseArguments(argc, argv))
            Run(*options);
        return static_cast<int>(ExitStatus::Done);
    } catch (const Error& error) {
        return fail(error);
    } catch (const std::bad_alloc&) {
        return fail(EOutOfResources(Tr("out of memory")));
    }
}

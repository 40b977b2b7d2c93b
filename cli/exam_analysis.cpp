/*
 * Reads the texts given for full marks, rate lines and the segment step into checked values, and
 * builds a run's analysis from the columns of its tables. The parsers throw UsageError at the
 * first thing wrong, and ParseStep needs the result of FullMarks::Parse, since it holds the step
 * against those marks. AnalyseTables hands ComputeColumns a request that looks up full marks
 * through FullMarks::For, then turns each column's groups into the rows of one subject. Problems
 * found in the columns are gathered and thrown together after the loop, so an incomplete analysis
 * is never returned.
 */
#include "cli/exam_analysis.h"

#include "analysis/exam_figures.h"
#include "cli/errors.h"
#include "cli/table_source.h"
#include "sheet/sheet.h"

#include <algorithm>
#include <optional>

namespace tallimer::cli {
namespace {

bool IsFullMarkText(std::string_view text)
{
    // The tests run in this order for std::stoi's sake: it throws on an empty text and on a number
    // too large for an int, and four digits at most rule out both.
    return !text.empty() && text.size() <= 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           BandRule::IsValidFullMark(std::stoi(std::string(text)));
}

[[noreturn]] void BadFullMark()
{
    throw UsageError(Tr("--full-mark needs a whole number from %1 to %2, or a list such as 语文=150,数学=150,100",
                        {std::to_string(BandRule::kMinFullMark), std::to_string(BandRule::kMaxFullMark)}));
}

// A share in percent, "85" or "87.5" (two decimals at most), in
// hundredths; none for any other text or one above 100.
std::optional<int> ShareInHundredths(std::string_view text)
{
    // Without a point, find gives npos: substr then takes the whole text as the whole part, and
    // the fraction stays empty.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // A point needs digits on both sides, so ".5" and "85." are refused, as is "87.505" with its
    // three decimals. The limits on length also keep std::stoi within range.
    if (whole.empty() || whole.size() > 3 || !digits(whole) || fraction.size() > 2 || !digits(fraction) ||
        (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    int hundredths = std::stoi(std::string(whole)) * 100;
    // A single decimal counts tenths: "87.5" gives 8700 + 5 * 10 = 8750, while "87.05" gives 8700
    // + 5 = 8705.
    if (!fraction.empty())
        hundredths += std::stoi(std::string(fraction)) * (fraction.size() == 1 ? 10 : 1);
    // Three digits let "999" through as far as here, and "100.01" comes to 10001; "100" is the
    // highest share that passes.
    if (hundredths > 10000)
        return std::nullopt;
    return hundredths;
}

} // namespace

analysis::RateLines ParseRateLines(std::string_view text)
{
    analysis::RateLines lines;
    // The rates named so far. The lines start out holding defaults, so they cannot tell by
    // themselves whether a rate was already given.
    std::vector<analysis::Rate> named;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = TrimBlanks(text.substr(0, comma));
        const std::size_t equals = item.find('=');
        const std::string_view name = TrimBlanks(item.substr(0, equals));
        const auto rate = std::find_if(analysis::kRateDescriptions.begin(), analysis::kRateDescriptions.end(),
                                       [&](const analysis::RateDescription& each) { return each.name == name; });
        // An empty item, as after a trailing comma, has no equals sign and ends here too. Past
        // this test rate points at a description and may be dereferenced.
        if (equals == std::string_view::npos || rate == analysis::kRateDescriptions.end())
            throw UsageError(Tr("--rates needs a list such as 优秀=90,良好=80,低分=30 (the names 优秀, 良好 and 低分)"));
        if (std::find(named.begin(), named.end(), rate->id) != named.end())
            throw UsageError(Tr("--rates names %1 twice", {std::string(name)}));
        named.push_back(rate->id);
        const std::optional<int> share = ShareInHundredths(TrimBlanks(item.substr(equals + 1)));
        if (!share)
            throw UsageError(Tr("--rates needs a share of the full mark from 0 to 100 for %1", {std::string(name)}));
        // 及格 may stand in the list as long as its share equals kPassLine; any other value would
        // part the pass rate from the bands.
        if (rate->id == analysis::Rate::Pass && *share != analysis::RateLines::kPassLine)
            throw UsageError(Tr("及格 is the pass line of the pass rate and the bands, 60 percent of the full mark: "
                                "it is not set by --rates"));
        lines.hundredths[static_cast<std::size_t>(rate->id)] = *share;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    const auto share = [&](analysis::Rate rate) { return lines.hundredths[static_cast<std::size_t>(rate)]; };
    // Compared once the whole list is read, because the two may come in either order and one left
    // out keeps its default: 良好 given alone is held against the default of 优秀. Equal lines pass.
    if (share(analysis::Rate::Excellent) < share(analysis::Rate::Good))
        throw UsageError(Tr("--rates: the line of 优秀 (%1 percent) is below that of 良好 (%2 percent)",
                            {lines.ShareText(analysis::Rate::Excellent), lines.ShareText(analysis::Rate::Good)}));
    return lines;
}

int ParseStep(std::string_view text, const FullMarks& fullMarks)
{
    const bool digits = !text.empty() && text.size() <= 4 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Zero stands for any text that is not one to four digits, so a single test refuses those and
    // a step of 0 alike.
    const int step = digits ? std::stoi(std::string(text)) : 0;
    if (step < 1)
        throw UsageError(Tr("--step needs a whole number of points, such as 10"));
    // The fallback counts even when each subject read has a mark of its own. With "语文=150,100" the
    // lowest is 100: a step of 99 passes and 100 is refused.
    int lowest = fullMarks.fallback;
    for (const auto& named : fullMarks.bySubject)
        lowest = std::min(lowest, named.second);
    if (step >= lowest)
        throw UsageError(Tr("--step %1 is not below the full mark %2: the segments need a step below it",
                            {std::to_string(step), std::to_string(lowest)}));
    return step;
}

// Lowers the name's tail alone, and in it just the letters A to Z, so end has to be given in lower
// case to match.
bool EndsWith(std::string_view name, std::string_view end)
{
    if (name.size() < end.size())
        return false;
    std::string tail(name.substr(name.size() - end.size()));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return tail == end;
}

FullMarks FullMarks::Parse(std::string_view text)
{
    FullMarks marks;
    bool fallbackGiven = false;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // The last equals sign splits the item, so a subject's name may hold one itself: "A=B=120"
        // gives "A=B" the mark 120. Blanks are not trimmed here, and "150, 120" is refused for the
        // blank before 120.
        const std::size_t equals = item.rfind('=');
        if (equals == std::string_view::npos) {
            // One bare number at most: a second would silently replace the first as the mark of
            // the remaining subjects.
            if (fallbackGiven || !IsFullMarkText(item))
                BadFullMark();
            marks.fallback = std::stoi(std::string(item));
            fallbackGiven = true;
        } else {
            const std::string_view mark = item.substr(equals + 1);
            if (equals == 0 || !IsFullMarkText(mark))
                BadFullMark();
            marks.bySubject.emplace_back(std::string(item.substr(0, equals)), std::stoi(std::string(mark)));
        }
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return marks;
}

// Matches the column as the command line gave it or by its name in the table, so a subject picked
// as column 3 can be named "3" or 语文. The first match wins when a subject is listed more than
// once.
int FullMarks::For(const std::string& given, const std::string& name) const
{
    for (const auto& [subject, mark] : bySubject)
        if (subject == given || subject == name)
            return mark;
    return fallback;
}

analysis::Analysis AnalyseTables(std::deque<Input>& inputs, const ExamOptions& options, char decimalMark)
{
    ColumnRequest request;
    request.given = options.subjects;
    request.all = options.allSubjects;
    request.wholeGrade = options.wholeGrade;
    request.spreads = options.examFigures;
    request.fullMark = [&](const std::string& given, const std::string& name) {
        return options.fullMarks.For(given, name);
    };
    std::vector<ColumnFigures> columns = ComputeColumns(inputs, options.table, request, decimalMark);
    analysis::Analysis out;
    std::string problems;
    for (ColumnFigures& column : columns) {
        // A column with problems makes no subject, but the loop goes on so that those of the later
        // columns are reported in the same run.
        if (!column.problems.empty()) {
            problems += problems.empty() ? "" : "\n";
            problems += column.problems;
            continue;
        }
        analysis::Subject subject;
        subject.name = column.name;
        subject.rule = BandRule(column.fullMark);
        // Several sheets make groups just as a group column does, so their rows are ranked too.
        const bool grouped = options.table.group || SheetList::Parse(options.table.sheet).many();
        const analysis::Distribution& grade = column.spread;
        if (options.examFigures)
            analysis::SetExamRules(subject, grade, options.rules, decimalMark);
        const bool wholeGrade = column.whole.has_value();
        // The whole grade joins the end of the groups so that one loop makes all the rows. It is
        // told apart below by its address as the last element, which holds because groups does not
        // grow during the loop.
        if (wholeGrade) {
            column.whole->unit = std::string(analysis::kWholeGrade);
            column.groups.push_back(std::move(*column.whole));
        }
        for (GroupFigures& group : column.groups) {
            analysis::ClassRow& row = subject.rows.emplace_back();
            row.wholeGrade = wholeGrade && &group == &column.groups.back();
            row.unit = std::move(group.unit);
            row.figures = group.figures;
            row.texts = FormatFigures(group.figures, decimalMark);
            row.absent = group.absent;
            // Each class's spread made in its turn, and let go.
            if (options.examFigures)
                analysis::AddExamFigures(subject, row,
                                         row.wholeGrade ? grade
                                         : group.tally  ? group.tally->Finish()
                                                        : analysis::Distribution(),
                                         grade, decimalMark);
        }
        // Ranking waits until all the subject's rows are in, since a class's place depends on the
        // others.
        if (grouped) {
            analysis::RankByMean(subject);
            if (options.examFigures)
                analysis::RankByRates(subject);
        }
        out.subjects.push_back(std::move(subject));
    }
    // Comes before the check of the full marks, so a fault in the tables is reported ahead of a
    // mark that no subject uses.
    if (!problems.empty())
        throw LineError(problems);
    for (const auto& named : options.fullMarks.bySubject) {
        const std::string& subject = named.first;
        const bool used = std::any_of(columns.begin(), columns.end(), [&](const ColumnFigures& column) {
            return subject == column.given || subject == column.name;
        });
        // Without this a mistyped subject would go unnoticed, and the column it was meant for
        // would be reckoned with the fallback mark.
        if (!used)
            throw UsageError(Tr("--full-mark names %1, which is not a subject read", {subject}));
    }
    return out;
}

} // namespace tallimer::cli

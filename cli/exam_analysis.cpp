#include "cli/exam_analysis.h"

#include "cli/errors.h"

#include <algorithm>

namespace tallimer::cli {
namespace {

bool IsFullMarkText(std::string_view text)
{
    return !text.empty() && text.size() <= 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           BandRule::IsValidFullMark(std::stoi(std::string(text)));
}

[[noreturn]] void BadFullMark()
{
    throw UsageError(Tr("--full-mark needs a whole number from %1 to %2, or a list such as 语文=150,数学=150,100",
                        {std::to_string(BandRule::kMinFullMark), std::to_string(BandRule::kMaxFullMark)}));
}

} // namespace

FullMarks FullMarks::Parse(std::string_view text)
{
    FullMarks marks;
    bool fallbackGiven = false;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t equals = item.rfind('=');
        if (equals == std::string_view::npos) {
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

int FullMarks::For(const std::string& given, const std::string& name) const
{
    for (const auto& [subject, mark] : bySubject)
        if (subject == given || subject == name)
            return mark;
    return fallback;
}

analysis::Analysis AnalyseTables(std::deque<Input>& inputs, const ExamOptions& options, char decimalMark)
{
    std::vector<std::string> subjects = options.subjects;
    if (options.allSubjects)
        subjects = ScoreColumns(inputs, options.table, decimalMark);
    analysis::Analysis out;
    std::string problems;
    std::vector<bool> markUsed(options.fullMarks.bySubject.size(), false);
    for (const std::string& given : subjects) {
        TableOptions table = options.table;
        table.column = given;
        std::string name;
        table.columnName = &name;
        // The rule is known once the column's name is: a first reading
        // with the default finds it only where the mark is given by name.
        int mark = options.fullMarks.For(given, given);
        table.bands = BandRule(mark);
        // Notes are said once, for the first subject.
        if (!out.subjects.empty() || !problems.empty())
            table.notes = nullptr;
        std::vector<GroupFigures> groups;
        try {
            groups = ComputeTable(inputs, table, decimalMark);
            if (const int named = options.fullMarks.For(given, name); named != mark) {
                mark = named;
                table.bands = BandRule(mark);
                groups = ComputeTable(inputs, table, decimalMark);
            }
            if (options.wholeGrade && table.group) {
                TableOptions whole = table;
                whole.group.reset();
                whole.notes = nullptr;
                whole.columnName = nullptr;
                GroupFigures all = ComputeTable(inputs, whole, decimalMark).front();
                all.unit = std::string(analysis::kWholeGrade);
                groups.push_back(std::move(all));
            }
        } catch (const LineError& e) {
            problems += problems.empty() ? "" : "\n";
            problems += e.what();
            continue;
        }
        for (std::size_t i = 0; i < markUsed.size(); ++i)
            markUsed[i] = markUsed[i] || options.fullMarks.bySubject[i].first == given ||
                          options.fullMarks.bySubject[i].first == name;
        analysis::Subject subject;
        subject.name = name.empty() ? given : name;
        subject.rule = BandRule(mark);
        for (GroupFigures& group : groups) {
            analysis::ClassRow row;
            row.wholeGrade = options.wholeGrade && table.group && &group == &groups.back();
            row.unit = std::move(group.unit);
            row.figures = group.figures;
            row.texts = FormatFigures(group.figures, decimalMark);
            row.absent = group.absent;
            subject.rows.push_back(std::move(row));
        }
        if (table.group)
            analysis::RankByMean(subject);
        out.subjects.push_back(std::move(subject));
    }
    if (!problems.empty())
        throw LineError(problems);
    for (std::size_t i = 0; i < markUsed.size(); ++i)
        if (!markUsed[i])
            throw UsageError(Tr("--full-mark names %1, which is not a subject read", {options.fullMarks.bySubject[i].first}));
    return out;
}

} // namespace tallimer::cli

#include "cli/exam_analysis.h"

#include "cli/errors.h"
#include "cli/table_source.h"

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
    ColumnRequest request;
    request.given = options.subjects;
    request.all = options.allSubjects;
    request.wholeGrade = options.wholeGrade;
    request.fullMark = [&](const std::string& given, const std::string& name) {
        return options.fullMarks.For(given, name);
    };
    std::vector<ColumnFigures> columns = ComputeColumns(inputs, options.table, request, decimalMark);
    analysis::Analysis out;
    std::string problems;
    for (ColumnFigures& column : columns) {
        if (!column.problems.empty()) {
            problems += problems.empty() ? "" : "\n";
            problems += column.problems;
            continue;
        }
        analysis::Subject subject;
        subject.name = column.name;
        subject.rule = BandRule(column.fullMark);
        const bool wholeGrade = column.whole.has_value();
        if (wholeGrade) {
            column.whole->unit = std::string(analysis::kWholeGrade);
            column.groups.push_back(std::move(*column.whole));
        }
        for (GroupFigures& group : column.groups) {
            analysis::ClassRow row;
            row.wholeGrade = wholeGrade && &group == &column.groups.back();
            row.unit = std::move(group.unit);
            row.figures = group.figures;
            row.texts = FormatFigures(group.figures, decimalMark);
            row.absent = group.absent;
            subject.rows.push_back(std::move(row));
        }
        if (options.table.group || SheetList::Parse(options.table.sheet).many())
            analysis::RankByMean(subject);
        out.subjects.push_back(std::move(subject));
    }
    if (!problems.empty())
        throw LineError(problems);
    for (const auto& named : options.fullMarks.bySubject) {
        const std::string& subject = named.first;
        const bool used = std::any_of(columns.begin(), columns.end(), [&](const ColumnFigures& column) {
            return subject == column.given || subject == column.name;
        });
        if (!used)
            throw UsageError(Tr("--full-mark names %1, which is not a subject read", {subject}));
    }
    return out;
}

} // namespace tallimer::cli

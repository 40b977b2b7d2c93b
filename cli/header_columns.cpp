/*
 * Finds the columns the command line asks for in a table's header, and helps to tell which rows
 * are the header. HoldsColumns tests whether a row can serve, IsSecondHeaderRow and JoinHeaderRows
 * deal with a header of two rows, and the width functions tell how many cells are needed.
 * HeaderColumns then picks the columns from the names: Find builds on Seek, and NoColumnIn on Find
 * for its message. IsColumnNumber decides throughout whether a text is a number or a name.
 */
#include "cli/header_columns.h"

#include "cli/shown_text.h"
#include "sheet/sheet.h"

#include <algorithm>
#include <charconv>

namespace tallimer::cli {

bool IsColumnNumber(std::string_view given)
{
    // Nine digits at most keep std::stoul within range wherever this has said yes. A longer run of
    // digits is looked up as a name.
    return !given.empty() && given.size() < 10 &&
           std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<Column> HeaderColumns::Seek(const std::string& given) const
{
    if (IsColumnNumber(given)) {
        const std::size_t number = std::stoul(given);
        if (number == 0)
            throw ColumnError(Tr("column numbers count from 1"));
        // A number past the header's end still gives a column: with three names, "5" gives index 4
        // and is called "5" in messages, as is a column whose header cell is empty.
        const bool named = number <= names_.size() && !names_[number - 1].empty();
        return Column{number - 1, named ? names_[number - 1] : given};
    }
    // The header's names are trimmed, so the text given must be as well, or a stray blank would
    // hide a match.
    const std::string wanted(TrimBlanks(given));
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] != wanted)
            continue;
        // Two columns of one name: which one is meant is for the user to
        // say, by number.
        if (found)
            throw ColumnError(Tr("column '%1' is in %2 twice, as columns %3 and %4: give its number instead",
                                 {ShownItem(given), inputName_, std::to_string(*found + 1), std::to_string(i + 1)}));
        found = i;
    }
    if (found)
        return Column{*found, wanted};
    return std::nullopt;
}

Column HeaderColumns::Find(const std::string& given) const
{
    if (std::optional<Column> column = Seek(given))
        return *column;
    // A header of a million columns is named by its first few.
    constexpr std::size_t kNamesShown = 20;
    std::string names;
    for (std::size_t i = 0; i < std::min(names_.size(), kNamesShown); ++i)
        names += (i ? ", " : "") + ShownItem(names_[i]);
    if (names_.size() > kNamesShown)
        names += Tr(", … (%1 in all)", {std::to_string(names_.size())});
    throw ColumnError(Tr("no column '%1' in %2; its columns are: %3", {ShownItem(given), inputName_, names}));
}

bool HoldsColumns(const std::vector<std::string>& names, const std::vector<std::string>& given,
                  const std::optional<std::string>& group)
{
    // Looser than Seek: column 0 and a name that stands twice count as held here, and are refused
    // with their own messages when Seek looks for them.
    const auto holds = [&](const std::string& column) {
        return IsColumnNumber(column) ||
               std::find(names.begin(), names.end(), std::string(TrimBlanks(column))) != names.end();
    };
    return std::all_of(given.begin(), given.end(), holds) && (!group || holds(*group));
}

std::size_t WidthUnder(const std::vector<std::string>& names, const std::vector<std::string>& given,
                       const std::optional<std::string>& group)
{
    std::size_t width = 1;
    const auto widen = [&](const std::string& column) {
        if (IsColumnNumber(column)) {
            width = std::max<std::size_t>(width, std::stoul(column));
            return;
        }
        // Searches from the end, so a name that stands twice counts up to its last place: 语文 in
        // 姓名, 语文, 数学, 语文 needs 4 cells. A name not found leaves the width as it is.
        for (std::size_t i = names.size(); i > 0; --i)
            if (names[i - 1] == TrimBlanks(column)) {
                width = std::max(width, i);
                return;
            }
    };
    for (const std::string& column : given)
        widen(column);
    if (group)
        widen(*group);
    return width;
}

// Empty cells at the end are left out, those between names are counted: 姓名, "", 语文, "" gives 3. A
// row without names gives 1, the least width here.
std::size_t NamedWidth(const std::vector<std::string>& names)
{
    for (std::size_t i = names.size(); i > 0; --i)
        if (!names[i - 1].empty())
            return i;
    return 1;
}

namespace {

bool IsScoreSubColumn(std::string_view name)
{
    return name == "分数" || name == "成绩" || name == "得分" || name == "原始分";
}

} // namespace

bool IsSecondHeaderRow(const std::vector<std::string>& top, const std::vector<std::string>& names)
{
    const auto number = [](const std::string& name) {
        double x = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), x);
        // The number must take up the whole cell: "90" is one, "90分" is not.
        return !name.empty() && error == std::errc() && end == name.data() + name.size();
    };
    // Keeps a row of scores from being taken for a header, and a lone title from being taken for a
    // row of subjects.
    if (std::count_if(top.begin(), top.end(), [](const std::string& name) { return !name.empty(); }) < 2 ||
        std::any_of(names.begin(), names.end(), number))
        return false;
    for (std::size_t i = 0; i < names.size() && i < top.size(); ++i)
        if (IsScoreSubColumn(names[i]) && !top[i].empty())
            return true;
    return false;
}

// Traced on 姓名, 语文, "", "" over "", 分数, 班排, 级排: the names become 姓名, 语文, 语文班排, 语文级排.
std::vector<std::string> JoinHeaderRows(const std::vector<std::string>& top, const std::vector<std::string>& second)
{
    std::vector<std::string> names;
    std::string subject; // the last name of the first row, over the columns after it that it is merged over
    for (std::size_t i = 0; i < std::max(top.size(), second.size()); ++i) {
        std::string over = i < top.size() ? top[i] : std::string();
        const std::string under = i < second.size() ? second[i] : std::string();
        // The subject is carried on only over a column with a name of its own in the second row.
        // One empty in both rows stays nameless instead of becoming a second 语文, which Seek would
        // refuse as a name that stands twice.
        if (!over.empty())
            subject = over;
        else if (!under.empty())
            over = subject;
        // A cell merged down both rows may show its name in each; joining them would give 姓名姓名.
        if (under.empty() || over == under)
            names.push_back(over);
        else if (over.empty())
            names.push_back(under);
        else
            names.push_back(IsScoreSubColumn(under) ? over : over + under);
    }
    return names;
}

ColumnError NoColumnIn(const std::string& inputName, const std::vector<std::string>& firstRow,
                       const std::vector<std::string>& given, const std::optional<std::string>& group)
{
    const HeaderColumns header(inputName, firstRow);
    // Find is run for the error it throws, which is returned for the caller to throw. The columns
    // given are tried before the group's, and column 0 or a name that stands twice comes back with
    // Seek's message.
    try {
        for (const std::string& column : given)
            header.Find(column);
        if (group)
            header.Find(*group);
    } catch (const ColumnError& e) {
        return e;
    }
    // Reached when Find accepts each column, as it does when all are given by numbers from 1, so
    // there is no missing name to report.
    return ColumnError(Tr("%1: no header row to find the column in", {inputName}));
}

} // namespace tallimer::cli

#pragma once
// A table's header, and the columns the command line picks in it by name
// or by number.

#include "cli/errors.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::cli {

// One column picked by the command line, as it stands in one table.
struct Column {
    std::size_t index = 0;
    std::string name; // for messages: the header's name, or the number
};

// Whether a column is given by its number (from 1) rather than its name.
bool IsColumnNumber(std::string_view given);

class HeaderColumns {
public:
    // names: the header's cells, trimmed, as UTF-8.
    HeaderColumns(std::string inputName, std::vector<std::string> names)
        : inputName_(std::move(inputName)), names_(std::move(names))
    {
    }

    const std::vector<std::string>& names() const { return names_; }

    // The column given picks: by number any, by name the one column of
    // that name; none when no column has the name. Throws ColumnError for
    // column 0, or a name two columns share.
    std::optional<Column> Seek(const std::string& given) const;
    // As Seek, and a ColumnError naming the columns there are when none
    // has the name.
    Column Find(const std::string& given) const;

private:
    std::string inputName_;
    std::vector<std::string> names_;
};

// Whether a row whose cells are names holds every column given and the
// group's: a number is held by any row.
bool HoldsColumns(const std::vector<std::string>& names, const std::vector<std::string>& given,
                  const std::optional<std::string>& group);

// The cells a row under a header of these names needs split to hold each
// column given and the group's: up to the last that holds one of them.
std::size_t WidthUnder(const std::vector<std::string>& names, const std::vector<std::string>& given,
                       const std::optional<std::string>& group);
// Up to the last cell that holds a name.
std::size_t NamedWidth(const std::vector<std::string>& names);

// Whether a row under a header's first row is its second, as a subject
// merged over its score and ranks has (语文 over 分数, 班排, 级排): it holds
// no number, and names a score's column (分数, 成绩, 得分, 原始分) right
// under a name of the first row, which names two columns at least (a
// title over a header of one row names one).
bool IsSecondHeaderRow(const std::vector<std::string>& top, const std::vector<std::string>& names);

// The names of a header of two rows: under a subject, whose name stands in
// the first of the columns it is merged over (or in each), the column of
// the score is the subject's, and any other is named by the subject and
// its own name (语文班排, a rank); a column with one name keeps it.
std::vector<std::string> JoinHeaderRows(const std::vector<std::string>& top, const std::vector<std::string>& second);

// The error for a table without a header that holds the columns given:
// the first one the first row lacks, with the columns it has.
ColumnError NoColumnIn(const std::string& inputName, const std::vector<std::string>& firstRow,
                       const std::vector<std::string>& given, const std::optional<std::string>& group);

} // namespace tallimer::cli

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

// The error for a table without a header that holds the columns given:
// the first one the first row lacks, with the columns it has.
ColumnError NoColumnIn(const std::string& inputName, const std::vector<std::string>& firstRow,
                       const std::vector<std::string>& given, const std::optional<std::string>& group);

} // namespace tallimer::cli

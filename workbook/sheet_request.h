#pragma once
// Which sheet of a workbook the caller asks for: by its name, or by its
// number from 1 in the workbook's order, or, asked for nothing, the first.
// A name is matched first, so that a sheet named "2" is found by "2" even
// where another sheet is the second.

#include "workbook/workbook.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

class SheetRequest {
public:
    explicit SheetRequest(std::string text);

    // The sheet asked for among all the workbook's sheets (their names in
    // order): its index from 0.
    std::optional<std::size_t> Choose(const std::vector<std::string>& names) const;

    // For a reader that meets the sheets one by one: whether the sheet at
    // index (from 0) is the one asked for by its name (or it is the first
    // and nothing was asked), which no later sheet can change...
    bool IsNamed(std::size_t index, std::string_view name) const;
    // ... or by its number, which a later sheet of that name overrules.
    bool IsNumbered(std::size_t index) const { return number_ && *number_ == index + 1; }

    // The error for a workbook that has no such sheet.
    WorkbookError NotFound(const std::vector<std::string>& names) const;

private:
    std::string text_;
    std::optional<std::size_t> number_;
};

} // namespace tallimer::workbook

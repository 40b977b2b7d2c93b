#pragma once
// Which sheet of a workbook the caller asks for: by its name, or by its
// number from 1 in the workbook's order, hidden sheets counted; or, asked
// for nothing, the first sheet not hidden from a place on. A name is
// matched first, so that a sheet named "2" is found by "2" even where
// another sheet is the second. A hidden sheet is an office's import or
// template sheet, read only when asked for.

#include "workbook/workbook.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

class SheetRequest {
public:
    // from: for a request of nothing, the index (from 0) the search for a
    // sheet not hidden starts at.
    explicit SheetRequest(std::string text, std::size_t from = 0);

    // The sheet asked for among all the workbook's sheets, in order: its
    // index from 0.
    std::optional<std::size_t> Choose(const std::vector<SheetEntry>& sheets) const;

    // For a reader that meets the sheets one by one: whether the sheet at
    // index (from 0) is the one asked for by its name (or, nothing asked,
    // it is the first sheet not hidden from the place on), which no later
    // sheet can change...
    bool IsNamed(std::size_t index, std::string_view name, bool hidden) const;
    // ... or by its number, which a later sheet of that name overrules.
    bool IsNumbered(std::size_t index) const { return number_ && *number_ == index + 1; }

    // The error for a workbook that has no such sheet.
    WorkbookError NotFound(const std::vector<std::string>& names) const;

private:
    std::string text_;
    std::size_t from_ = 0;
    std::optional<std::size_t> number_;
};

} // namespace tallimer::workbook

#pragma once
// The messages of the workbook errors, worded in one place so that every
// reader says the same thing the same way.

#include "workbook/workbook.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tallimer::workbook {

// "WHAT is damaged: WHY; open it in a spreadsheet program and save it
// again". what is "the workbook" or a part of it; why is most often what
// libzip, expat or the .xls reader found. Both are said through the
// catalogue: a literal reason is marked TrNoop (or Broken, in the .xls
// reader) where it is written.
WorkbookError Damaged(std::string_view what, std::string_view why);

// A read error of the system: the text of errno's value.
WorkbookError SystemError(int error);

// The sheet or a text of it past kTextLimit.
WorkbookError TooLarge(std::string_view what);

// A sheet past one of the limits of workbook/limits.h other than its text:
// what says which ("the sheet has more than 65536 merged ranges").
WorkbookError PastLimit(const std::string& what);

// A workbook that lists more than kMaxEntries sheets, relationships or
// cell styles.
WorkbookError TooManyEntries();

// Names of sheets and parts past kMaxNamesText; taken is what a list has
// kept so far, to which more is to be added.
void CheckNamesText(std::size_t& taken, std::size_t more);

// A cell past the last row (row, from 1) or else past the last column a
// sheet can have.
WorkbookError OutsideTheGrid(std::uint64_t row);

} // namespace tallimer::workbook

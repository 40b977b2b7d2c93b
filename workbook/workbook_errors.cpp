#include "workbook/workbook_errors.h"

#include "workbook/cell_reference.h"
#include "workbook/limits.h"

#include <cstring>
#include <string>

namespace tallimer::workbook {

WorkbookError Damaged(std::string_view what, std::string_view why)
{
    std::string message(what);
    message += " is damaged: ";
    message += why;
    message += "; open it in a spreadsheet program and save it again";
    return WorkbookError(WorkbookError::Kind::Damaged, message);
}

WorkbookError SystemError(int error)
{
    return WorkbookError(WorkbookError::Kind::Unreadable, std::strerror(error));
}

WorkbookError TooLarge(std::string_view what)
{
    std::string message(what);
    message += " is larger than ";
    message += std::to_string(kTextLimit >> 20);
    message += " MiB of text, more than a sheet of scores can need; save the scores in a sheet of their own";
    return WorkbookError(WorkbookError::Kind::Unreadable, message);
}

WorkbookError OutsideTheGrid(std::uint64_t row)
{
    std::string message = "the sheet has a cell past ";
    if (row > kMaxRows) {
        message += "its last possible row, ";
        message += std::to_string(kMaxRows);
    } else {
        message += "its last possible column, ";
        message += ColumnName(kMaxColumns - 1);
    }
    message += "; open it in a spreadsheet program and save the scores in a sheet of their own";
    return WorkbookError(WorkbookError::Kind::Unreadable, message);
}

} // namespace tallimer::workbook

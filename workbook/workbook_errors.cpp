/*
 * Builds the workbook errors, worded through the message catalogue, and returns them for the
 * caller to throw. Only the check on names throws by itself, and it also keeps the caller's
 * running total. Exceeded limits count as Unreadable, not Damaged, as the file itself may be
 * valid.
 */
#include "workbook/workbook_errors.h"

#include "base/messages.h"
#include "workbook/cell_reference.h"
#include "workbook/limits.h"

#include <cstring>
#include <string>

namespace tallimer::workbook {

WorkbookError Damaged(std::string_view what, std::string_view why)
{
    // what is a phrase of the catalogue ("the workbook") or a part's name;
    // why a reason of the catalogue (marked where it is written), one
    // already translated, or a library's own words, which stand as they are.
    return WorkbookError(WorkbookError::Kind::Damaged,
                         Tr("%1 is damaged: %2; open it in a spreadsheet program and save it again",
                            {Tr(std::string(what).c_str()), Tr(std::string(why).c_str())}));
}

WorkbookError SystemError(int error)
{
    return WorkbookError(WorkbookError::Kind::Unreadable, std::strerror(error));
}

WorkbookError TooLarge(std::string_view what)
{
    // Shifting right by 20 turns bytes into whole MiB: 3145728 would read as 3.
    return WorkbookError(WorkbookError::Kind::Unreadable,
                         Tr("%1 is larger than %2 MiB of text, more than a sheet of scores can need; save the "
                            "scores in a sheet of their own",
                            {Tr(std::string(what).c_str()), std::to_string(kTextLimit >> 20)}));
}

WorkbookError PastLimit(const std::string& what)
{
    return WorkbookError(WorkbookError::Kind::Unreadable,
                         Tr("%1, more than a sheet of scores can need; save the scores in a sheet of their own", {what}));
}

WorkbookError TooManyEntries()
{
    // Translated twice: the inner sentence gets its number here, then PastLimit puts it whole into
    // its own.
    return PastLimit(Tr("the workbook lists more than %1 sheets, styles or relationships", {std::to_string(kMaxEntries)}));
}

void CheckNamesText(std::size_t& taken, std::size_t more)
{
    // Subtracting keeps a huge more from wrapping a sum; it relies on taken never being past the
    // limit. Were the limit 100 and taken 90, 10 more would pass and 11 throw, leaving taken as it
    // was.
    if (more > kMaxNamesText - taken)
        throw PastLimit(Tr("the workbook's names of sheets and parts take more than %1 MiB",
                           {std::to_string(kMaxNamesText >> 20)}));
    taken += more;
}

WorkbookError OutsideTheGrid(std::uint64_t row)
{
    // A cell past both bounds is reported by its row. Rows count from 1, so kMaxRows itself is
    // still inside; columns count from 0, hence the last one's name is that of kMaxColumns - 1.
    return WorkbookError(WorkbookError::Kind::Unreadable,
                         row > kMaxRows
                             ? Tr("the sheet has a cell past its last possible row, %1; open it in a spreadsheet "
                                  "program and save the scores in a sheet of their own",
                                  {std::to_string(kMaxRows)})
                             : Tr("the sheet has a cell past its last possible column, %1; open it in a spreadsheet "
                                  "program and save the scores in a sheet of their own",
                                  {ColumnName(kMaxColumns - 1)}));
}

} // namespace tallimer::workbook

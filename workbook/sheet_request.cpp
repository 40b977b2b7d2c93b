/*
 * Finds the sheet a request means and words the error when there is none. The constructor reads
 * the text as a number once. Choose then tries the names of all sheets before that number, while
 * IsNamed and IsNumbered offer the same two tests for one sheet at a time.
 */
#include "workbook/sheet_request.h"

#include "base/messages.h"

#include <utility>

namespace tallimer::workbook {
namespace {

// "3" -> 3; nullopt for text that is not a whole number from 1 (or is too
// long to be any sheet's).
std::optional<std::size_t> SheetNumber(const std::string& text)
{
    // Nine digits stay below 2^32, so the sum cannot overflow even a 32-bit size_t.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::size_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number > 0 ? std::optional<std::size_t>(number) : std::nullopt;
}

} // namespace

// number_ is read from text_, since text has been moved from; this needs text_ declared before
// number_.
SheetRequest::SheetRequest(std::string text, std::size_t from)
    : text_(std::move(text)), from_(from), number_(SheetNumber(text_))
{
}

bool SheetRequest::IsNamed(std::size_t index, std::string_view name, bool hidden) const
{
    // With nothing asked, this holds for each visible sheet from from_ on, so the first match must
    // be taken. A name must match exactly, and then hidden does not count.
    return text_.empty() ? index >= from_ && !hidden : name == text_;
}

std::optional<std::size_t> SheetRequest::Choose(const std::vector<SheetEntry>& sheets) const
{
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (IsNamed(i, sheets[i].name, sheets[i].hidden))
            return i;
    // Reached when no name matched: among sheets A, 2 and B, "2" gave index 1 above by name, and
    // "3" gives index 2 here.
    if (number_ && *number_ <= sheets.size())
        return *number_ - 1;
    return std::nullopt;
}

WorkbookError SheetRequest::NotFound(const std::vector<std::string>& names) const
{
    if (names.empty())
        return WorkbookError(WorkbookError::Kind::NoSheet,
                             Tr("the workbook has no sheets; open it in a spreadsheet program and add the scores"));
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            list += ", ";
        // The cast below keeps UTF-8 bytes, negative where char is signed, from passing for
        // control characters.
        list += '"';
        // The message is one line, whatever a name holds.
        for (const char c : names[i])
            list += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        list += '"';
    }
    if (text_.empty() && from_ == 0)
        return WorkbookError(WorkbookError::Kind::NoSheet,
                             Tr("every sheet of the workbook is hidden; name the one to read (%1)", {list}));
    // from_ is an index from 0, so it equals the number of the last sheet passed over.
    if (text_.empty())
        return WorkbookError(WorkbookError::Kind::NoSheet,
                             Tr("the workbook shows no sheet after its sheet %1", {std::to_string(from_)}));
    std::string asked = text_;
    if (!number_)
        asked = '"' + asked + '"';
    return WorkbookError(WorkbookError::Kind::NoSheet,
                         Tr("the workbook has no sheet %1; name one of its sheets (%2) or give its number, from 1 to %3",
                            {asked, list, std::to_string(names.size())}));
}

} // namespace tallimer::workbook

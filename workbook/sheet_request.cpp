#include "workbook/sheet_request.h"

#include "base/messages.h"

#include <utility>

namespace tallimer::workbook {
namespace {

// "3" -> 3; nullopt for text that is not a whole number from 1 (or is too
// long to be any sheet's).
std::optional<std::size_t> SheetNumber(const std::string& text)
{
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

SheetRequest::SheetRequest(std::string text) : text_(std::move(text)), number_(SheetNumber(text_)) {}

bool SheetRequest::IsNamed(std::size_t index, std::string_view name) const
{
    return text_.empty() ? index == 0 : name == text_;
}

std::optional<std::size_t> SheetRequest::Choose(const std::vector<std::string>& names) const
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (IsNamed(i, names[i]))
            return i;
    if (number_ && *number_ <= names.size())
        return *number_ - 1;
    return std::nullopt;
}

WorkbookError SheetRequest::NotFound(const std::vector<std::string>& names) const
{
    if (names.empty())
        return WorkbookError(WorkbookError::Kind::NoSheet,
                             Tr("the workbook has no sheets; open it in a spreadsheet program and add the scores"));
    std::string asked = text_;
    if (!number_)
        asked = '"' + asked + '"';
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            list += ", ";
        list += '"';
        // The message is one line, whatever a name holds.
        for (const char c : names[i])
            list += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        list += '"';
    }
    return WorkbookError(WorkbookError::Kind::NoSheet,
                         Tr("the workbook has no sheet %1; name one of its sheets (%2) or give its number, from 1 to %3",
                            {asked, list, std::to_string(names.size())}));
}

} // namespace tallimer::workbook

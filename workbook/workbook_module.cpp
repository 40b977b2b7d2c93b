// The workbook readers as a module of their own, so that a program that
// reads CSV most of the time starts without libzip and expat and
// loads them only for a workbook.

#include "workbook/module_entry.h"

#include "base/messages.h"

#include <exception>
#include <new>

extern "C" bool tallimer_workbook_read_sheet(const std::string& path, tallimer::workbook::Format format,
                                             const std::string& sheet, std::size_t from,
                                             tallimer::workbook::SheetText& text,
                                             tallimer::workbook::WorkbookError::Kind& kind,
                                             std::string& message) noexcept
{
    using tallimer::workbook::WorkbookError;
    try {
        text = tallimer::workbook::ReadSheet(path, format, sheet, from);
        return true;
    } catch (const WorkbookError& error) {
        kind = error.kind();
        message = error.what();
    } catch (const std::bad_alloc&) {
        kind = WorkbookError::Kind::Unreadable;
        message = tallimer::Tr("there is not enough memory to read the workbook");
    } catch (const std::exception& error) {
        kind = WorkbookError::Kind::Unreadable;
        message = error.what();
    }
    return false;
}
